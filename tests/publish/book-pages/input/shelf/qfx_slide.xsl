<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:param name="next"/>
  <xsl:param name="back"/>
  <xsl:param name="highres"/>
  <xsl:template match="/">
    <files>
      <xsl:for-each select="/lab/pages/page">
        <file>
          <html lang="en">
            <head>
              <meta charset="utf-8"/>
              <title><xsl:value-of select="title"/></title>
              <link rel="stylesheet" href="../../../../qframe1.css"/>
              <script src="../../../../_resources/keys.js"></script>
            </head>
            <body>
              <h1><xsl:value-of select="title"/></h1>
              <xsl:if test="picture != '[Empty]'">
                <img src="{picture}" alt="{title}"/>
              </xsl:if>
              <div class="text"><xsl:value-of select="text" disable-output-escaping="yes"/></div>
              <div class="nav">
                <xsl:if test="position() &gt; 1">
                  <a href="slide{format-number(position() - 1, '00')}.htm"><xsl:value-of select="$back"/></a>
                </xsl:if>
                <xsl:if test="position() &lt; last()">
                  <a href="slide{format-number(position() + 1, '00')}.htm"><xsl:value-of select="$next"/></a>
                </xsl:if>
                <xsl:if test="$highres">
                  <a href="{$highres}/{picture}">full size</a>
                </xsl:if>
              </div>
            </body>
          </html>
        </file>
      </xsl:for-each>
    </files>
  </xsl:template>
</xsl:stylesheet>
