<?xml version="1.0" encoding="UTF-8"?>
<!--
  Contents page of a bookshelf (index.htm in the shelf folder), made from
  the shelf's qframetoc.xml: its topics (types), their categories and the
  books in them, each with a thumbnail, description, page count and date.

  The thumbnail is the first page picture named in the book's own
  qframe.xml, read with document(); when that file cannot be read the page
  falls back to thumbnails/pic01.png, and qframe.js puts the book picture
  of _resources in place of a thumbnail that does not load.

  A final book's pages lie in its "final" folder, except in the web copy
  of a shelf (web = 'vweb'), where every book's pages lie in its folder.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings"
    exclude-result-prefixes="str">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:variable name="shelf" select="/bookshelf"/>
  <xsl:variable name="books" select="/bookshelf/category/subcategory/format/qframe"/>
  <xsl:variable name="topics" select="/bookshelf/category[subcategory/format/qframe]"/>

  <xsl:template match="/">
    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="$shelf/@name"/>
        </xsl:call-template>
      </head>
      <body class="qf-page qf-shelf">
        <xsl:call-template name="qf-skip-link"/>
        <xsl:call-template name="qf-shelf-bar">
          <xsl:with-param name="name" select="$shelf/@name"/>
          <xsl:with-param name="current" select="'index'"/>
        </xsl:call-template>
        <main id="qf-main" class="qf-main" tabindex="-1">
          <section class="qf-hero qf-shelf-hero">
            <div class="qf-hero-text">
              <h1 class="qf-title"><xsl:value-of select="$shelf/@name"/></h1>
              <p class="qf-facts-line">
                <xsl:value-of select="count($books)"/>
                <xsl:text> </xsl:text>
                <xsl:choose>
                  <xsl:when test="count($books) = 1"><xsl:value-of select="$w-book"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="$w-books"/></xsl:otherwise>
                </xsl:choose>
              </p>
              <form class="qf-search-form" action="search.htm" method="get" role="search">
                <label class="qf-visually-hidden" for="qf-q"><xsl:value-of select="$search"/></label>
                <input type="search" id="qf-q" name="q" autocomplete="off" placeholder="{$search}…"/>
                <button type="submit" class="qf-btn qf-btn-primary">
                  <span class="qf-label"><xsl:value-of select="$search"/></span>
                </button>
              </form>
            </div>
          </section>

          <xsl:if test="count($topics) &gt; 1">
            <nav class="qf-jump" aria-labelledby="qf-jump-heading">
              <h2 id="qf-jump-heading"><xsl:value-of select="$w-contents"/></h2>
              <ul>
                <xsl:for-each select="$topics">
                  <li><a href="#topic{position()}"><xsl:value-of select="@alias"/></a></li>
                </xsl:for-each>
              </ul>
            </nav>
          </xsl:if>

          <xsl:if test="not($books)">
            <p class="qf-empty"><xsl:value-of select="$w-no-books"/></p>
          </xsl:if>

          <xsl:for-each select="$topics">
            <section class="qf-topic" id="topic{position()}" aria-labelledby="topic{position()}-h">
              <h2 id="topic{position()}-h"><xsl:value-of select="@alias"/></h2>
              <xsl:for-each select="subcategory[format/qframe]">
                <section class="qf-category">
                  <h3><xsl:value-of select="@alias"/></h3>
                  <xsl:for-each select="format[qframe]">
                    <xsl:if test="@alias != 'Books'">
                      <p class="qf-format"><xsl:value-of select="@alias"/></p>
                    </xsl:if>
                    <ul class="qf-books">
                      <xsl:apply-templates select="qframe"/>
                    </ul>
                  </xsl:for-each>
                </section>
              </xsl:for-each>
            </section>
          </xsl:for-each>
        </main>
        <xsl:call-template name="qf-shelf-foot"/>
      </body>
    </html>
  </xsl:template>

  <!-- One book as a card. -->
  <xsl:template match="qframe">
    <xsl:variable name="path" select="concat(../../../@name, '/', ../../@name, '/', ../@name, '/', title)"/>
    <xsl:variable name="href">
      <xsl:call-template name="qf-encode-path">
        <xsl:with-param name="path" select="$path"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="pagesFolder">
      <xsl:value-of select="$href"/>
      <xsl:text>/</xsl:text>
      <xsl:if test="@version = 'Final' and $web != 'vweb'">final/</xsl:if>
    </xsl:variable>
    <xsl:variable name="bookXml" select="document(concat($href, '/qframe.xml'), /)"/>
    <xsl:variable name="cover" select="$bookXml/*/pages/page[picture/@id = 'pagepic' or (normalize-space(picture) != '' and normalize-space(picture) != '[Empty]' and not(contains(picture, '{')))][1]"/>
    <xsl:variable name="count" select="number(slidecount)"/>
    <xsl:variable name="description">
      <xsl:choose>
        <xsl:when test="normalize-space(description) != '' and normalize-space(description) != '[Empty]'">
          <xsl:value-of select="normalize-space(description)"/>
        </xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="qf-excerpt">
            <xsl:with-param name="html" select="firstPageText"/>
            <xsl:with-param name="max" select="180"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <li class="qf-book">
      <a class="qf-book-cover" href="{$pagesFolder}index.htm" tabindex="-1" aria-hidden="true">
        <xsl:choose>
          <xsl:when test="$cover">
            <img class="qf-thumb" src="{$href}/thumbnails/{str:encode-uri(normalize-space($cover/picture), true())}" alt=""
                 loading="lazy" data-qf-fallback="_resources/book.svg">
              <xsl:if test="number($cover/picture/@width) &gt; 0 and number($cover/picture/@height) &gt; 0">
                <xsl:attribute name="width"><xsl:value-of select="$qf-thumb-width"/></xsl:attribute>
                <xsl:attribute name="height"><xsl:value-of select="round($qf-thumb-width * $cover/picture/@height div $cover/picture/@width)"/></xsl:attribute>
              </xsl:if>
            </img>
          </xsl:when>
          <xsl:when test="$bookXml">
            <img class="qf-thumb qf-thumb-placeholder" src="_resources/book.svg" alt="" width="160" height="100"/>
          </xsl:when>
          <xsl:otherwise>
            <img class="qf-thumb" src="{$href}/thumbnails/pic01.png" alt="" loading="lazy"
                 data-qf-fallback="_resources/book.svg"/>
          </xsl:otherwise>
        </xsl:choose>
      </a>
      <div class="qf-book-body">
        <h4 class="qf-book-title">
          <a href="{$pagesFolder}index.htm"><xsl:value-of select="alias"/></a>
        </h4>
        <xsl:if test="normalize-space($description) != ''">
          <p class="qf-book-desc"><xsl:value-of select="$description"/></p>
        </xsl:if>
        <p class="qf-book-meta">
          <span>
            <xsl:value-of select="$count"/>
            <xsl:text> </xsl:text>
            <xsl:choose>
              <xsl:when test="$count = 1"><xsl:value-of select="$w-one-page"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="$w-pages"/></xsl:otherwise>
            </xsl:choose>
          </span>
          <xsl:if test="normalize-space(ldate) != ''">
            <span><xsl:value-of select="$w-updated"/><xsl:text> </xsl:text><xsl:value-of select="ldate"/></span>
          </xsl:if>
          <xsl:if test="@version = 'Final'">
            <span class="qf-badge qf-badge-final"><xsl:value-of select="$w-final"/></span>
          </xsl:if>
        </p>
        <xsl:if test="$count &gt; 0">
          <p class="qf-book-actions">
            <a class="qf-btn qf-btn-small" href="{$pagesFolder}slide01.htm">
              <span class="qf-label-plain"><xsl:value-of select="$w-start"/></span>
              <span class="qf-visually-hidden">: <xsl:value-of select="alias"/></span>
              <span class="qf-arrow" aria-hidden="true">→</span>
            </a>
          </p>
        </xsl:if>
      </div>
    </li>
  </xsl:template>

</xsl:stylesheet>
