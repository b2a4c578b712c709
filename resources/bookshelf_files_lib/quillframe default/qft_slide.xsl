<?xml version="1.0" encoding="UTF-8"?>
<!--
  A plain slide design to start your own from.

  The shelf makes its slides with qfx_slide.xsl. To use this design instead,
  rename qfx_slide.xsl (to a name that does not begin with "qfx_", such as
  old_slide.xsl) and save this file as qfx_slide.xsl; the next publication
  of a book uses it.

  How the pages come about: the result holds one "file" element per page;
  each becomes a page of its own, named after the "stem" attribute and the
  page number (slide01.htm, slide02.htm ...). The page text is HTML from the
  page editor and is written out as markup by "qf-page-text"; everything
  else goes through xsl:value-of, which escapes it. qfcommon.xsl holds the
  parameters (the words of the navigation) and the shared pieces.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:template match="/">
    <slides>
      <xsl:for-each select="/*/pages/page">
        <xsl:variable name="n" select="position()"/>
        <file stem="slide">
          <html lang="{$qf-lang}">
            <head>
              <xsl:call-template name="qf-head">
                <xsl:with-param name="title" select="title"/>
                <xsl:with-param name="root" select="$qf-book-root"/>
              </xsl:call-template>
            </head>
            <body class="qf-page qf-slide">
              <main id="qf-main" class="qf-main">
                <p class="qf-pos">
                  <xsl:value-of select="concat($w-page, ' ', $n, ' ', $w-of, ' ', last())"/>
                </p>
                <h1 class="qf-title"><xsl:value-of select="title"/></h1>
                <xsl:call-template name="qf-figure"/>
                <xsl:call-template name="qf-page-text"/>
                <nav class="qf-pager qf-pager-bottom">
                  <xsl:if test="$n &gt; 1">
                    <a class="qf-btn" rel="prev" href="slide{format-number($n - 1, '00')}.htm">
                      <span class="qf-label"><xsl:value-of select="$back"/></span>
                    </a>
                  </xsl:if>
                  <a class="qf-btn qf-btn-quiet" href="index.htm">
                    <span class="qf-label"><xsl:value-of select="$top"/></span>
                  </a>
                  <xsl:if test="$n &lt; last()">
                    <a class="qf-btn qf-btn-primary" rel="next" href="slide{format-number($n + 1, '00')}.htm">
                      <span class="qf-label"><xsl:value-of select="$next"/></span>
                    </a>
                  </xsl:if>
                </nav>
              </main>
              <!-- The credit line goes at the end of the page's last div. -->
              <div class="qf-foot qf-foot-note"></div>
            </body>
          </html>
        </file>
      </xsl:for-each>
    </slides>
  </xsl:template>

</xsl:stylesheet>
