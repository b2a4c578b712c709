<?xml version="1.0" encoding="UTF-8"?>
<!--
  The book as plain text: its title and author, then every page's number,
  title and picture label. A start for your own text files.

  A template whose output method is "text" makes a text file named after
  the template: saved as qfx_book.txt.xsl this one writes book.txt beside
  the book's pages each time the book is published. (Do not name it
  qfx_qframe.txt.xsl: qframe.txt is the book's own text for the search.)
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:value-of select="/*/title"/>
    <xsl:text>&#10;</xsl:text>
    <xsl:if test="normalize-space(/*/bookAuthor) != ''">
      <xsl:value-of select="concat($w-by, ' ', /*/bookAuthor)"/>
      <xsl:text>&#10;</xsl:text>
    </xsl:if>
    <xsl:text>&#10;</xsl:text>
    <xsl:for-each select="/*/pages/page">
      <xsl:value-of select="concat(position(), '. ', title)"/>
      <xsl:text>&#10;</xsl:text>
      <xsl:variable name="label">
        <xsl:call-template name="qf-value">
          <xsl:with-param name="of" select="picLabel"/>
        </xsl:call-template>
      </xsl:variable>
      <xsl:if test="$label != ''">
        <xsl:value-of select="concat('   ', $label)"/>
        <xsl:text>&#10;</xsl:text>
      </xsl:if>
    </xsl:for-each>
  </xsl:template>

</xsl:stylesheet>
