<?xml version="1.0" encoding="UTF-8"?>
<!--
  The picture page of a book (qframe.htm): the whole book on one page, every
  page with its title, picture and text. Good for reading straight through
  and for printing the book in one go; each page starts a new sheet.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings"
    exclude-result-prefixes="str">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:variable name="book" select="/*"/>
  <xsl:variable name="count" select="count(/*/pages/page)"/>

  <xsl:template match="/">
    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="concat($book/title, ' – ', $w-picture-page)"/>
          <xsl:with-param name="root" select="$qf-book-root"/>
          <xsl:with-param name="description">
            <xsl:call-template name="qf-value">
              <xsl:with-param name="of" select="$book/description"/>
            </xsl:call-template>
          </xsl:with-param>
        </xsl:call-template>
      </head>
      <body class="qf-page qf-whole qf-whole-pictures">
        <xsl:call-template name="qf-skip-link"/>
        <xsl:call-template name="qf-book-bar">
          <xsl:with-param name="book" select="$book"/>
        </xsl:call-template>
        <main id="qf-main" class="qf-main" tabindex="-1">
          <header class="qf-whole-head">
            <h1 class="qf-title"><xsl:value-of select="$book/title"/></h1>
            <p class="qf-facts-line">
              <xsl:value-of select="$count"/>
              <xsl:text> </xsl:text>
              <xsl:value-of select="$w-pages"/>
              <xsl:text> · </xsl:text>
              <a href="qframe2.htm"><xsl:value-of select="$w-text-page"/></a>
            </p>
          </header>
          <xsl:if test="$count = 0">
            <p class="qf-empty"><xsl:value-of select="$w-no-pages"/></p>
          </xsl:if>
          <xsl:for-each select="/*/pages/page">
            <xsl:variable name="n" select="format-number(position(), '00')"/>
            <article class="qf-whole-page" id="p{$n}" aria-labelledby="h{$n}">
              <h2 id="h{$n}">
                <span class="qf-page-no"><xsl:value-of select="position()"/></span>
                <a href="slide{$n}.htm">
                  <xsl:call-template name="qf-value">
                    <xsl:with-param name="of" select="title"/>
                  </xsl:call-template>
                </a>
              </h2>
              <xsl:call-template name="qf-figure"/>
              <xsl:call-template name="qf-page-text"/>
            </article>
          </xsl:for-each>
        </main>
        <footer class="qf-foot">
          <div class="qf-foot-note">
            <span class="qf-copyright">
              <xsl:call-template name="qf-copyright">
                <xsl:with-param name="book" select="$book"/>
              </xsl:call-template>
            </span>
          </div>
        </footer>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>
