<?xml version="1.0" encoding="UTF-8"?>
<!-- Present so that the shelf counts as having its templates. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/"><files/></xsl:template>
</xsl:stylesheet>
