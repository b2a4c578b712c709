<?xml version="1.0" encoding="UTF-8"?>
<!-- The picture page: one page for the whole book. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:param name="web"/>
  <xsl:output method="html"/>
  <xsl:template match="/">
    <html lang="en">
      <head><title><xsl:value-of select="/quillframe/title"/></title></head>
      <body data-web="{$web}">
        <xsl:for-each select="/quillframe/pages/page">
          <img src="{picture}" alt="{title}"/>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
