<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">
    <html lang="en">
      <head><title><xsl:value-of select="/lab/title"/></title></head>
      <body>
        <ol>
          <xsl:for-each select="/lab/pages/page">
            <li><a href="slide{format-number(position(), '00')}.htm"><xsl:value-of select="title"/></a></li>
          </xsl:for-each>
        </ol>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
