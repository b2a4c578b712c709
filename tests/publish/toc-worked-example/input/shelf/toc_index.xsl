<?xml version="1.0" encoding="UTF-8"?>
<!-- The shelf's contents: one link per book, with its page count and date. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/">
    <html lang="en">
      <head><title><xsl:value-of select="/bookshelf/@name"/></title></head>
      <body>
        <ul>
          <xsl:for-each select="/bookshelf/category/subcategory/format/qframe">
            <li class="{@version}">
              <a href="{../../../@name}/{../../@name}/{../@name}/{title}/slide01.htm"><xsl:value-of select="alias"/></a>
              <xsl:text> </xsl:text><xsl:value-of select="slidecount"/>
              <xsl:text> </xsl:text><xsl:value-of select="ldate"/>
            </li>
          </xsl:for-each>
        </ul>
        <div class="foot"></div>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
