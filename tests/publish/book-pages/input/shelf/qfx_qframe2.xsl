<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:param name="homeURL"/>
  <xsl:template match="/">
    <html lang="en">
      <head><title><xsl:value-of select="/lab/title"/></title></head>
      <body>
        <h1><xsl:value-of select="/lab/title"/></h1>
        <p>By <xsl:value-of select="/lab/author"/></p>
        <xsl:for-each select="/lab/pages/page">
          <h2><xsl:value-of select="title"/></h2>
          <xsl:value-of select="text" disable-output-escaping="yes"/>
        </xsl:for-each>
        <p><a href="{$homeURL}">Home</a></p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
