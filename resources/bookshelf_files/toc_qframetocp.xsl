<?xml version="1.0" encoding="UTF-8"?>
<!--
  Printable contents of a bookshelf (qframetocp.htm): every topic,
  category and book with the titles of its pages, laid out for paper. The
  program prints this page; on screen it offers a print button.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings"
    exclude-result-prefixes="str">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:variable name="shelf" select="/bookshelf"/>
  <xsl:variable name="books" select="/bookshelf/category/subcategory/format/qframe"/>

  <xsl:template match="/">
    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="concat($shelf/@name, ' – ', $w-print-contents)"/>
        </xsl:call-template>
      </head>
      <body class="qf-page qf-printable">
        <xsl:call-template name="qf-skip-link"/>
        <main id="qf-main" class="qf-main qf-paper" tabindex="-1">
          <div class="qf-print-tools">
            <a class="qf-btn qf-btn-quiet" href="index.htm">
              <span class="qf-arrow" aria-hidden="true">←</span>
              <span class="qf-label"><xsl:value-of select="$bookshelf"/></span>
            </a>
            <button type="button" class="qf-btn qf-btn-primary" data-qf-print="" hidden="hidden">
              <xsl:value-of select="$w-print"/>
            </button>
          </div>
          <header class="qf-paper-head">
            <p class="qf-kicker qf-cap"><xsl:value-of select="$bookshelf"/></p>
            <h1 class="qf-title"><xsl:value-of select="$shelf/@name"/></h1>
            <p class="qf-facts-line">
              <xsl:value-of select="count($books)"/>
              <xsl:text> </xsl:text>
              <xsl:choose>
                <xsl:when test="count($books) = 1"><xsl:value-of select="$w-book"/></xsl:when>
                <xsl:otherwise><xsl:value-of select="$w-books"/></xsl:otherwise>
              </xsl:choose>
              <xsl:text> · </xsl:text>
              <xsl:value-of select="sum($books/slidecount[number(.) = number(.)])"/>
              <xsl:text> </xsl:text>
              <xsl:value-of select="$w-pages"/>
            </p>
          </header>
          <xsl:if test="not($books)">
            <p class="qf-empty"><xsl:value-of select="$w-no-books"/></p>
          </xsl:if>
          <xsl:for-each select="/bookshelf/category[subcategory/format/qframe]">
            <section class="qf-paper-topic">
              <h2><xsl:value-of select="@alias"/></h2>
              <xsl:for-each select="subcategory[format/qframe]">
                <section class="qf-paper-category">
                  <h3><xsl:value-of select="@alias"/></h3>
                  <xsl:for-each select="format/qframe">
                    <xsl:variable name="href">
                      <xsl:call-template name="qf-encode-path">
                        <xsl:with-param name="path" select="concat(../../../@name, '/', ../../@name, '/', ../@name, '/', title)"/>
                      </xsl:call-template>
                      <xsl:if test="@version = 'Final' and $web != 'vweb'">/final</xsl:if>
                    </xsl:variable>
                    <article class="qf-paper-book">
                      <h4>
                        <a href="{$href}/index.htm"><xsl:value-of select="alias"/></a>
                        <span class="qf-paper-meta">
                          <xsl:value-of select="slidecount"/>
                          <xsl:text> </xsl:text>
                          <xsl:value-of select="$w-pages"/>
                          <xsl:if test="normalize-space(ldate) != ''">
                            <xsl:text> · </xsl:text>
                            <xsl:value-of select="ldate"/>
                          </xsl:if>
                          <xsl:if test="@version = 'Final'">
                            <xsl:text> · </xsl:text>
                            <xsl:value-of select="$w-final"/>
                          </xsl:if>
                        </span>
                      </h4>
                      <xsl:if test="normalize-space(description) != '' and normalize-space(description) != '[Empty]'">
                        <p class="qf-book-desc"><xsl:value-of select="description"/></p>
                      </xsl:if>
                      <xsl:if test="pageTitles/title">
                        <ol class="qf-paper-pages">
                          <xsl:for-each select="pageTitles/title">
                            <li><xsl:value-of select="."/></li>
                          </xsl:for-each>
                        </ol>
                      </xsl:if>
                    </article>
                  </xsl:for-each>
                </section>
              </xsl:for-each>
            </section>
          </xsl:for-each>
        </main>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>
