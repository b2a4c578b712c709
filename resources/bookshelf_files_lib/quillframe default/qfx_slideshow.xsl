<?xml version="1.0" encoding="UTF-8"?>
<!--
  Slide show of a book (slideshow.htm): a title card, then the pictures one
  after another, each with its title. qfslideshow.js runs it; without the
  script the cards simply follow one another down the page.

  Times come from the program's slide-show settings, which only templates
  whose name contains "slideshow" receive. A setting of 0 (never set) falls
  back to a sensible value; the book's own slide time is used when the
  picture time is not set. Values of 100 and more are read as milliseconds,
  smaller ones as seconds.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings"
    exclude-result-prefixes="str">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:param name="useWipe" select="'false'"/>
  <xsl:param name="picDuration" select="0"/>
  <xsl:param name="introDuration" select="0"/>
  <xsl:param name="fadeDuration" select="0"/>

  <xsl:variable name="book" select="/*"/>
  <xsl:variable name="count" select="count(/*/pages/page)"/>

  <xsl:template name="ms">
    <xsl:param name="value"/>
    <xsl:param name="fallback"/>
    <xsl:variable name="v" select="number($value)"/>
    <xsl:choose>
      <xsl:when test="not($v &gt; 0)"><xsl:value-of select="$fallback"/></xsl:when>
      <xsl:when test="$v &gt;= 100"><xsl:value-of select="floor($v)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="floor($v * 1000)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="/">
    <xsl:variable name="introMs">
      <xsl:call-template name="ms">
        <xsl:with-param name="value" select="$introDuration"/>
        <xsl:with-param name="fallback" select="3000"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="bookMs">
      <xsl:call-template name="ms">
        <xsl:with-param name="value" select="$book/slideSeconds"/>
        <xsl:with-param name="fallback" select="7000"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="picMs">
      <xsl:call-template name="ms">
        <xsl:with-param name="value" select="$picDuration"/>
        <xsl:with-param name="fallback" select="$bookMs"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="fadeMs">
      <xsl:call-template name="ms">
        <xsl:with-param name="value" select="$fadeDuration"/>
        <xsl:with-param name="fallback" select="800"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="wipeText" select="translate($useWipe, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
    <xsl:variable name="wipe" select="$wipeText = 'true' or $wipeText = '-1' or $wipeText = '1' or $wipeText = 'yes'"/>
    <xsl:variable name="author">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/bookAuthor"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="description">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/description"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="sound">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/soundFile"/>
      </xsl:call-template>
    </xsl:variable>

    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="concat($book/title, ' – ', $w-slideshow)"/>
          <xsl:with-param name="root" select="$qf-book-root"/>
          <xsl:with-param name="description" select="$description"/>
        </xsl:call-template>
        <script src="{$qf-book-root}qfslideshow.js" defer="defer"></script>
      </head>
      <body class="qf-page qf-show">
        <xsl:call-template name="qf-skip-link"/>
        <main id="qf-main" class="qf-show-stage" tabindex="-1"
              data-intro="{$introMs}" data-picture="{$picMs}" data-fade="{$fadeMs}">
          <xsl:attribute name="data-transition">
            <xsl:choose>
              <xsl:when test="$wipe">wipe</xsl:when>
              <xsl:otherwise>fade</xsl:otherwise>
            </xsl:choose>
          </xsl:attribute>
          <section class="qf-show-card qf-show-intro" aria-labelledby="qf-show-title">
            <p class="qf-kicker">
              <xsl:value-of select="$book/category"/>
              <xsl:text> › </xsl:text>
              <xsl:value-of select="$book/subcategory"/>
            </p>
            <h1 id="qf-show-title"><xsl:value-of select="$book/title"/></h1>
            <xsl:if test="$author != ''">
              <p class="qf-byline"><xsl:value-of select="$w-by"/><xsl:text> </xsl:text><xsl:value-of select="$author"/></p>
            </xsl:if>
            <xsl:if test="$description != ''">
              <p class="qf-lead"><xsl:value-of select="$description"/></p>
            </xsl:if>
            <p class="qf-facts-line">
              <xsl:value-of select="$count"/>
              <xsl:text> </xsl:text>
              <xsl:value-of select="$w-pages"/>
            </p>
            <xsl:if test="$sound != ''">
              <audio class="qf-show-sound" controls="controls" preload="none" src="{str:encode-uri($sound, true())}"></audio>
            </xsl:if>
          </section>
          <xsl:for-each select="/*/pages/page">
            <xsl:variable name="n" select="format-number(position(), '00')"/>
            <xsl:variable name="title">
              <xsl:call-template name="qf-value">
                <xsl:with-param name="of" select="title"/>
              </xsl:call-template>
            </xsl:variable>
            <xsl:variable name="file">
              <xsl:call-template name="qf-picture-file"/>
            </xsl:variable>
            <section class="qf-show-card" aria-label="{$w-page} {position()} {$w-of} {$count}: {$title}" data-href="slide{$n}.htm">
              <xsl:choose>
                <xsl:when test="$file != ''">
                  <xsl:attribute name="class">qf-show-card qf-show-picture</xsl:attribute>
                  <xsl:call-template name="qf-figure"/>
                </xsl:when>
                <xsl:otherwise>
                  <xsl:attribute name="class">qf-show-card qf-show-words</xsl:attribute>
                  <p class="qf-lead">
                    <xsl:call-template name="qf-excerpt">
                      <xsl:with-param name="html" select="text"/>
                      <xsl:with-param name="max" select="400"/>
                    </xsl:call-template>
                  </p>
                </xsl:otherwise>
              </xsl:choose>
              <p class="qf-show-caption">
                <span class="qf-show-count"><xsl:value-of select="position()"/> / <xsl:value-of select="$count"/></span>
                <a href="slide{$n}.htm"><xsl:value-of select="$title"/></a>
              </p>
            </section>
          </xsl:for-each>
        </main>
        <nav class="qf-show-controls" aria-label="{$w-slideshow}" hidden="hidden">
          <a class="qf-btn qf-btn-quiet" href="index.htm">
            <span class="qf-arrow" aria-hidden="true">✕</span>
            <span class="qf-label"><xsl:value-of select="$top"/></span>
          </a>
          <button type="button" class="qf-btn qf-btn-quiet" data-qf-show="back">
            <span class="qf-arrow" aria-hidden="true">←</span>
            <span class="qf-label"><xsl:value-of select="$back"/></span>
          </button>
          <button type="button" class="qf-btn qf-btn-primary" data-qf-show="play" data-play="Play" data-pause="Pause">Pause</button>
          <button type="button" class="qf-btn qf-btn-quiet" data-qf-show="next">
            <span class="qf-label"><xsl:value-of select="$next"/></span>
            <span class="qf-arrow" aria-hidden="true">→</span>
          </button>
          <span class="qf-show-progress"></span>
        </nav>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>
