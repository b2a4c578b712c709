<?xml version="1.0" encoding="UTF-8"?>
<!--
  Printable contents of a book (slidetocp.htm): the book's particulars and
  a table of its pages with thumbnails, laid out for paper. The program
  prints this page; on screen it offers a print button.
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
    <xsl:variable name="author">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/bookAuthor"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="date">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/ldate"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="description">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/description"/>
      </xsl:call-template>
    </xsl:variable>
    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="concat($book/title, ' – ', $w-print-contents)"/>
          <xsl:with-param name="root" select="$qf-book-root"/>
          <xsl:with-param name="description" select="$description"/>
          <xsl:with-param name="author" select="$author"/>
        </xsl:call-template>
      </head>
      <body class="qf-page qf-printable">
        <xsl:call-template name="qf-skip-link"/>
        <main id="qf-main" class="qf-main qf-paper" tabindex="-1">
          <div class="qf-print-tools">
            <a class="qf-btn qf-btn-quiet" href="index.htm">
              <span class="qf-arrow" aria-hidden="true">←</span>
              <span class="qf-label"><xsl:value-of select="$top"/></span>
            </a>
            <button type="button" class="qf-btn qf-btn-primary" data-qf-print="" hidden="hidden">
              <xsl:value-of select="$w-print"/>
            </button>
          </div>
          <header class="qf-paper-head">
            <p class="qf-kicker">
              <xsl:value-of select="$book/category"/>
              <xsl:text> › </xsl:text>
              <xsl:value-of select="$book/subcategory"/>
            </p>
            <h1 class="qf-title"><xsl:value-of select="$book/title"/></h1>
            <p class="qf-facts-line">
              <xsl:if test="$author != ''">
                <xsl:value-of select="$w-by"/>
                <xsl:text> </xsl:text>
                <xsl:value-of select="$author"/>
                <xsl:text> · </xsl:text>
              </xsl:if>
              <xsl:value-of select="$count"/>
              <xsl:text> </xsl:text>
              <xsl:value-of select="$w-pages"/>
              <xsl:if test="$date != ''">
                <xsl:text> · </xsl:text>
                <xsl:value-of select="$w-updated"/>
                <xsl:text> </xsl:text>
                <xsl:value-of select="$date"/>
              </xsl:if>
            </p>
            <xsl:if test="$description != ''">
              <p class="qf-lead"><xsl:value-of select="$description"/></p>
            </xsl:if>
          </header>
          <xsl:choose>
            <xsl:when test="$count = 0">
              <p class="qf-empty"><xsl:value-of select="$w-no-pages"/></p>
            </xsl:when>
            <xsl:otherwise>
              <table class="qf-toc-table">
                <caption><xsl:value-of select="$w-contents"/></caption>
                <thead>
                  <tr>
                    <th scope="col" class="qf-num">#</th>
                    <th scope="col"><span class="qf-visually-hidden"><xsl:value-of select="$thumbnails"/></span></th>
                    <th scope="col" class="qf-cap"><xsl:value-of select="$titles"/></th>
                  </tr>
                </thead>
                <tbody>
                  <xsl:for-each select="/*/pages/page">
                    <xsl:variable name="label">
                      <xsl:call-template name="qf-value">
                        <xsl:with-param name="of" select="picLabel"/>
                      </xsl:call-template>
                    </xsl:variable>
                    <tr>
                      <td class="qf-num"><xsl:value-of select="position()"/></td>
                      <td class="qf-toc-thumb"><xsl:call-template name="qf-thumb"/></td>
                      <td>
                        <a href="slide{format-number(position(), '00')}.htm">
                          <xsl:call-template name="qf-value">
                            <xsl:with-param name="of" select="title"/>
                          </xsl:call-template>
                        </a>
                        <xsl:if test="$label != ''">
                          <span class="qf-toc-label"><xsl:value-of select="$label"/></span>
                        </xsl:if>
                      </td>
                    </tr>
                  </xsl:for-each>
                </tbody>
              </table>
            </xsl:otherwise>
          </xsl:choose>
          <footer class="qf-paper-foot">
            <div class="qf-foot-note">
              <span class="qf-copyright">
                <xsl:call-template name="qf-copyright">
                  <xsl:with-param name="book" select="$book"/>
                </xsl:call-template>
              </span>
            </div>
          </footer>
        </main>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>
