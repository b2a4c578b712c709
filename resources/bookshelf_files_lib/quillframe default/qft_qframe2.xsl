<?xml version="1.0" encoding="UTF-8"?>
<!--
  A plain text page (every page's title and text, no pictures) to start your
  own from. To use it, rename qfx_qframe2.xsl to a name that does not begin
  with "qfx_" and save this file as qfx_qframe2.xsl; it then makes
  qframe2.htm.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:template match="/">
    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="/*/title"/>
          <xsl:with-param name="root" select="$qf-book-root"/>
        </xsl:call-template>
      </head>
      <body class="qf-page qf-whole">
        <main id="qf-main" class="qf-main qf-narrow">
          <h1 class="qf-title"><xsl:value-of select="/*/title"/></h1>
          <p><a href="index.htm" class="qf-label"><xsl:value-of select="$top"/></a></p>
          <xsl:for-each select="/*/pages/page">
            <article class="qf-whole-page">
              <h2><xsl:value-of select="position()"/>. <xsl:value-of select="title"/></h2>
              <xsl:call-template name="qf-page-text"/>
            </article>
          </xsl:for-each>
        </main>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>
