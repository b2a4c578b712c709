<?xml version="1.0" encoding="UTF-8"?>
<!-- One page per book page; the last div takes the credit line. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:param name="web"/>
  <xsl:template match="/">
    <slides>
      <xsl:for-each select="/quillframe/pages/page">
        <file>
          <html lang="en">
            <head><title><xsl:value-of select="title"/></title></head>
            <body>
              <h1><xsl:value-of select="title"/></h1>
              <div class="text"><xsl:value-of select="text" disable-output-escaping="yes"/></div>
              <div class="foot" data-web="{$web}"></div>
            </body>
          </html>
        </file>
      </xsl:for-each>
    </slides>
  </xsl:template>
</xsl:stylesheet>
