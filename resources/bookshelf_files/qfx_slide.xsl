<?xml version="1.0" encoding="UTF-8"?>
<!--
  Slides of a book: one page per book page, slide01.htm onward.

  The result holds one "file" element per page; the page generator writes
  the first child of each (the page's html element) as a page of its own,
  numbered in the order of the elements, and puts the credit line at the end
  of the page's last div (the footer note). The "stem" attribute names the
  series, so the pages keep their names even when this file is renamed.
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
    <slides>
      <xsl:for-each select="/*/pages/page">
        <file stem="slide">
          <xsl:call-template name="slide">
            <xsl:with-param name="i" select="position()"/>
          </xsl:call-template>
        </file>
      </xsl:for-each>
      <xsl:if test="$count = 0">
        <file stem="slide">
          <xsl:call-template name="no-pages"/>
        </file>
      </xsl:if>
    </slides>
  </xsl:template>

  <!-- A book without pages still gets its first slide, which the program
       shows after editing and the shelf's contents link to. -->
  <xsl:template name="no-pages">
    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="$book/title"/>
          <xsl:with-param name="root" select="$qf-book-root"/>
        </xsl:call-template>
      </head>
      <body class="qf-page qf-slide">
        <xsl:call-template name="qf-skip-link"/>
        <xsl:call-template name="qf-book-bar">
          <xsl:with-param name="book" select="$book"/>
        </xsl:call-template>
        <main id="qf-main" class="qf-main qf-slide-main qf-no-picture" tabindex="-1">
          <h1 class="qf-title"><xsl:value-of select="$book/title"/></h1>
          <p class="qf-empty"><xsl:value-of select="$w-no-pages"/></p>
        </main>
        <footer class="qf-foot">
          <div class="qf-foot-note"></div>
        </footer>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="slide">
    <xsl:param name="i"/>
    <xsl:variable name="title">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="title"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="prevHref">
      <xsl:if test="$i &gt; 1">
        <xsl:value-of select="concat('slide', format-number($i - 1, '00'), '.htm')"/>
      </xsl:if>
    </xsl:variable>
    <xsl:variable name="nextHref">
      <xsl:if test="$i &lt; $count">
        <xsl:value-of select="concat('slide', format-number($i + 1, '00'), '.htm')"/>
      </xsl:if>
    </xsl:variable>
    <xsl:variable name="picture">
      <xsl:call-template name="qf-picture-file"/>
    </xsl:variable>
    <xsl:variable name="hasMedia" select="$picture != '' or normalize-space(picture/@vid) != ''"/>

    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="concat($title, ' – ', $book/title)"/>
          <xsl:with-param name="root" select="$qf-book-root"/>
          <xsl:with-param name="description">
            <xsl:call-template name="qf-value">
              <xsl:with-param name="of" select="$book/description"/>
            </xsl:call-template>
          </xsl:with-param>
          <xsl:with-param name="keywords">
            <xsl:call-template name="qf-value">
              <xsl:with-param name="of" select="keywords"/>
            </xsl:call-template>
          </xsl:with-param>
        </xsl:call-template>
        <xsl:if test="$prevHref != ''"><link rel="prev" href="{$prevHref}"/></xsl:if>
        <xsl:if test="$nextHref != ''"><link rel="next" href="{$nextHref}"/></xsl:if>
      </head>
      <body class="qf-page qf-slide">
        <xsl:call-template name="qf-skip-link"/>
        <xsl:call-template name="qf-book-bar">
          <xsl:with-param name="book" select="$book"/>
          <xsl:with-param name="current" select="'slide'"/>
        </xsl:call-template>

        <main id="qf-main" tabindex="-1">
          <xsl:attribute name="class">
            <xsl:text>qf-main qf-slide-main</xsl:text>
            <xsl:if test="not($hasMedia)"> qf-no-picture</xsl:if>
          </xsl:attribute>
          <div class="qf-slide-head">
            <div class="qf-slide-heading">
              <p class="qf-pos">
                <xsl:call-template name="position">
                  <xsl:with-param name="i" select="$i"/>
                </xsl:call-template>
              </p>
              <h1 class="qf-title"><xsl:value-of select="$title"/></h1>
            </div>
            <xsl:call-template name="pager">
              <xsl:with-param name="prevHref" select="$prevHref"/>
              <xsl:with-param name="nextHref" select="$nextHref"/>
              <xsl:with-param name="where" select="'top'"/>
            </xsl:call-template>
          </div>
          <div class="qf-slide-body">
            <xsl:call-template name="qf-figure"/>
            <xsl:call-template name="qf-page-text"/>
          </div>
        </main>

        <footer class="qf-foot">
          <xsl:call-template name="pager">
            <xsl:with-param name="prevHref" select="$prevHref"/>
            <xsl:with-param name="nextHref" select="$nextHref"/>
            <xsl:with-param name="i" select="$i"/>
            <xsl:with-param name="where" select="'bottom'"/>
          </xsl:call-template>
          <div class="qf-foot-note">
            <xsl:call-template name="byline"/>
            <span class="qf-copyright">
              <xsl:call-template name="qf-copyright">
                <xsl:with-param name="book" select="$book"/>
                <xsl:with-param name="page" select="."/>
              </xsl:call-template>
            </span>
          </div>
        </footer>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="position">
    <xsl:param name="i"/>
    <xsl:value-of select="$w-page"/>
    <xsl:text> </xsl:text>
    <span class="qf-pos-n"><xsl:value-of select="$i"/></span>
    <xsl:text> </xsl:text>
    <xsl:value-of select="$w-of"/>
    <xsl:text> </xsl:text>
    <span class="qf-pos-n"><xsl:value-of select="$count"/></span>
  </xsl:template>

  <!-- Previous and next; at the ends of the book the way goes on to the
       title page, so the reader is never stuck. -->
  <xsl:template name="pager">
    <xsl:param name="prevHref"/>
    <xsl:param name="nextHref"/>
    <xsl:param name="i" select="0"/>
    <xsl:param name="where"/>
    <nav class="qf-pager qf-pager-{$where}" aria-label="{$w-page-nav}">
      <xsl:choose>
        <xsl:when test="$prevHref != ''">
          <a class="qf-btn qf-prev" rel="prev" href="{$prevHref}">
            <span class="qf-arrow" aria-hidden="true">←</span>
            <span class="qf-label"><xsl:value-of select="$back"/></span>
          </a>
        </xsl:when>
        <xsl:otherwise>
          <a class="qf-btn qf-prev qf-btn-quiet" href="index.htm">
            <span class="qf-arrow" aria-hidden="true">↑</span>
            <span class="qf-label"><xsl:value-of select="$top"/></span>
          </a>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:if test="$i &gt; 0">
        <span class="qf-pos">
          <xsl:call-template name="position">
            <xsl:with-param name="i" select="$i"/>
          </xsl:call-template>
        </span>
      </xsl:if>
      <xsl:choose>
        <xsl:when test="$nextHref != ''">
          <a class="qf-btn qf-btn-primary qf-next" rel="next" href="{$nextHref}">
            <span class="qf-label"><xsl:value-of select="$next"/></span>
            <span class="qf-arrow" aria-hidden="true">→</span>
          </a>
        </xsl:when>
        <xsl:otherwise>
          <a class="qf-btn qf-next qf-btn-quiet" href="index.htm">
            <span class="qf-label"><xsl:value-of select="$top"/></span>
            <span class="qf-arrow" aria-hidden="true">↑</span>
          </a>
        </xsl:otherwise>
      </xsl:choose>
    </nav>
  </xsl:template>

  <xsl:template name="byline">
    <xsl:variable name="author">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="author"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="second">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="sauthor"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="bookAuthor">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/bookAuthor"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="who">
      <xsl:choose>
        <xsl:when test="$author != ''"><xsl:value-of select="$author"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$bookAuthor"/></xsl:otherwise>
      </xsl:choose>
      <xsl:if test="$second != ''">
        <xsl:text>, </xsl:text>
        <xsl:value-of select="$second"/>
      </xsl:if>
    </xsl:variable>
    <xsl:if test="normalize-space($who) != ''">
      <span class="qf-byline">
        <xsl:value-of select="$book/title"/>
        <xsl:text> </xsl:text>
        <xsl:value-of select="$w-by"/>
        <xsl:text> </xsl:text>
        <xsl:value-of select="$who"/>
      </span>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
