<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="no"/>

<!-- The program passes a single tip; accept it as the root element or below it. -->
<xsl:template match="/">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<style type="text/css">
body { font-family: "DejaVu Sans", sans-serif; font-size: 10pt; color: #2b2b2b; background-color: #ffffff; margin: 0px; }
div.tip { margin: 8px; padding: 12px 14px; background-color: #f3f7fb; border: 1px solid #c9d9ea; }
h1 { font-size: 13pt; color: #2f5f8f; margin: 0px 0px 8px 0px; }
p { margin: 0px; }
p.key { margin-top: 10px; color: #555555; }
kbd { font-family: "DejaVu Sans Mono", monospace; background-color: #e4ebf2; color: #1f3f5f; }
</style>
</head>
<body>
<xsl:apply-templates select="(//item)[1]"/>
</body>
</html>
</xsl:template>

<xsl:template match="item">
<div class="tip">
<h1><xsl:value-of select="normalize-space(title)"/></h1>
<p><xsl:value-of select="normalize-space(text)"/></p>
<xsl:if test="normalize-space(key) != ''">
<p class="key">Shortcut: <kbd><xsl:value-of select="normalize-space(key)"/></kbd></p>
</xsl:if>
</div>
</xsl:template>
</xsl:stylesheet>
