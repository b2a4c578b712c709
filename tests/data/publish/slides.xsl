<?xml version="1.0" encoding="UTF-8"?>
<!-- One page per book page; the page "Firing" has no div, so it takes no credit line.
     Tests change the default of $stem to give the first file element a stem. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:param name="stem" select="'#none'"/>
  <xsl:template match="/">
    <files>
      <xsl:for-each select="//page">
        <file>
          <xsl:if test="position() = 1 and $stem != '#none'">
            <xsl:attribute name="stem"><xsl:value-of select="$stem"/></xsl:attribute>
          </xsl:if>
          <html>
            <head><title><xsl:value-of select="title"/></title></head>
            <body>
              <xsl:choose>
                <xsl:when test="title = 'Firing'">
                  <p class="last"><xsl:value-of select="title"/></p>
                </xsl:when>
                <xsl:otherwise>
                  <div class="main"><p><xsl:value-of select="title"/></p><xsl:value-of select="text"/></div>
                  <div class="nav"><a href="#">next</a></div>
                </xsl:otherwise>
              </xsl:choose>
            </body>
          </html>
        </file>
      </xsl:for-each>
    </files>
  </xsl:template>
</xsl:stylesheet>
