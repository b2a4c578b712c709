<?xml version="1.0" encoding="UTF-8"?>
<!--
  Title page of a book (index.htm): what the book is, who wrote it, the
  way in, and the list of its pages, as thumbnails or as titles.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings"
    exclude-result-prefixes="str">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:variable name="book" select="/*"/>
  <xsl:variable name="pages" select="/*/pages/page"/>
  <xsl:variable name="count" select="count($pages)"/>

  <xsl:template match="/">
    <xsl:variable name="author">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/bookAuthor"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="email">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/bookAuthorEmail"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="description">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/description"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="date">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/ldate"/>
      </xsl:call-template>
    </xsl:variable>

    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="$book/title"/>
          <xsl:with-param name="root" select="$qf-book-root"/>
          <xsl:with-param name="description" select="$description"/>
          <xsl:with-param name="author" select="$author"/>
          <xsl:with-param name="keywords">
            <xsl:call-template name="qf-value">
              <xsl:with-param name="of" select="$book/keywords"/>
            </xsl:call-template>
          </xsl:with-param>
        </xsl:call-template>
        <xsl:if test="$count &gt; 0">
          <link rel="next" href="slide01.htm"/>
        </xsl:if>
      </head>
      <body class="qf-page qf-book-index">
        <xsl:call-template name="qf-skip-link"/>
        <xsl:call-template name="qf-book-bar">
          <xsl:with-param name="book" select="$book"/>
          <xsl:with-param name="current" select="'index'"/>
        </xsl:call-template>

        <main id="qf-main" class="qf-main" tabindex="-1">
          <section class="qf-hero">
            <div class="qf-hero-text">
              <p class="qf-kicker">
                <xsl:value-of select="$book/category"/>
                <xsl:text> › </xsl:text>
                <xsl:value-of select="$book/subcategory"/>
              </p>
              <h1 class="qf-title"><xsl:value-of select="$book/title"/></h1>
              <xsl:if test="$author != ''">
                <p class="qf-byline">
                  <xsl:value-of select="$w-by"/>
                  <xsl:text> </xsl:text>
                  <xsl:choose>
                    <xsl:when test="$email != '' and contains($email, '@')">
                      <a href="mailto:{$email}"><xsl:value-of select="$author"/></a>
                    </xsl:when>
                    <xsl:otherwise><xsl:value-of select="$author"/></xsl:otherwise>
                  </xsl:choose>
                </p>
              </xsl:if>
              <xsl:if test="$description != ''">
                <p class="qf-lead"><xsl:value-of select="$description"/></p>
              </xsl:if>
              <ul class="qf-facts">
                <li>
                  <xsl:value-of select="$count"/>
                  <xsl:text> </xsl:text>
                  <xsl:choose>
                    <xsl:when test="$count = 1"><xsl:value-of select="$w-one-page"/></xsl:when>
                    <xsl:otherwise><xsl:value-of select="$w-pages"/></xsl:otherwise>
                  </xsl:choose>
                </li>
                <xsl:if test="$date != ''">
                  <li><xsl:value-of select="$w-updated"/><xsl:text> </xsl:text><xsl:value-of select="$date"/></li>
                </xsl:if>
                <xsl:if test="$book/version = 'draft'">
                  <li><span class="qf-badge"><xsl:value-of select="$w-draft"/></span></li>
                </xsl:if>
              </ul>
              <xsl:if test="$count &gt; 0">
                <p class="qf-actions">
                  <a class="qf-btn qf-btn-primary qf-btn-large" href="slide01.htm">
                    <span class="qf-label-plain"><xsl:value-of select="$w-start"/></span>
                    <span class="qf-arrow" aria-hidden="true">→</span>
                  </a>
                  <a class="qf-btn qf-btn-large" href="slideshow.htm">
                    <span class="qf-label-plain"><xsl:value-of select="$w-slideshow"/></span>
                  </a>
                </p>
              </xsl:if>
            </div>
            <xsl:variable name="cover" select="$pages[picture/@id = 'pagepic' or (normalize-space(picture) != '' and normalize-space(picture) != '[Empty]' and not(contains(picture, '{')))][1]"/>
            <xsl:if test="$cover">
              <div class="qf-hero-pic">
                <xsl:call-template name="qf-figure">
                  <xsl:with-param name="page" select="$cover"/>
                  <xsl:with-param name="link" select="concat('slide', format-number(count($cover/preceding-sibling::page) + 1, '00'), '.htm')"/>
                </xsl:call-template>
              </div>
            </xsl:if>
          </section>

          <section class="qf-contents" aria-labelledby="qf-contents-heading">
            <div class="qf-section-head">
              <h2 id="qf-contents-heading"><xsl:value-of select="$w-contents"/></h2>
              <div class="qf-view-switch" role="group" aria-label="{$w-page-nav}" hidden="hidden">
                <button type="button" class="qf-btn qf-btn-quiet" data-qf-view="thumbnails" aria-pressed="true">
                  <span class="qf-label"><xsl:value-of select="$thumbnails"/></span>
                </button>
                <button type="button" class="qf-btn qf-btn-quiet" data-qf-view="titles" aria-pressed="false">
                  <span class="qf-label"><xsl:value-of select="$titles"/></span>
                </button>
              </div>
            </div>
            <xsl:choose>
              <xsl:when test="$count = 0">
                <p class="qf-empty"><xsl:value-of select="$w-no-pages"/></p>
              </xsl:when>
              <xsl:otherwise>
                <ol class="qf-pages qf-view-thumbnails">
                  <xsl:for-each select="$pages">
                    <li>
                      <a href="slide{format-number(position(), '00')}.htm">
                        <xsl:call-template name="qf-thumb"/>
                        <span class="qf-page-no"><xsl:value-of select="position()"/></span>
                        <span class="qf-page-title">
                          <xsl:call-template name="qf-value">
                            <xsl:with-param name="of" select="title"/>
                          </xsl:call-template>
                        </span>
                      </a>
                    </li>
                  </xsl:for-each>
                </ol>
              </xsl:otherwise>
            </xsl:choose>
          </section>

          <section class="qf-more" aria-labelledby="qf-more-heading">
            <h2 id="qf-more-heading"><xsl:value-of select="$w-more"/></h2>
            <ul class="qf-link-list">
              <li><a href="qframe.htm"><strong class="qf-cap"><xsl:value-of select="$all"/></strong><span><xsl:value-of select="$w-d-all"/></span></a></li>
              <li><a href="qframe2.htm"><strong><xsl:value-of select="$w-text-page"/></strong><span><xsl:value-of select="$w-d-text"/></span></a></li>
              <li><a href="slideshow.htm"><strong><xsl:value-of select="$w-slideshow"/></strong><span><xsl:value-of select="$w-d-show"/></span></a></li>
              <li><a href="slidetocp.htm"><strong><xsl:value-of select="$w-print-contents"/></strong><span><xsl:value-of select="$w-d-print"/></span></a></li>
              <xsl:if test="$pdf = 'true'">
                <li><a href="qframe.pdf" type="application/pdf"><strong>PDF</strong><span><xsl:value-of select="$w-d-pdf"/></span></a></li>
              </xsl:if>
              <li><a href="help.htm"><strong><xsl:value-of select="$w-help"/></strong><span><xsl:value-of select="$w-d-help"/></span></a></li>
            </ul>
          </section>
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
