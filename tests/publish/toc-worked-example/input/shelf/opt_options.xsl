<?xml version="1.0" encoding="UTF-8"?>
<!-- The shelf's options as a list. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/">
    <html lang="en">
      <head><title>Options</title></head>
      <body>
        <dl>
          <xsl:for-each select="/options/*">
            <dt><xsl:value-of select="name()"/></dt><dd><xsl:value-of select="."/></dd>
          </xsl:for-each>
        </dl>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
