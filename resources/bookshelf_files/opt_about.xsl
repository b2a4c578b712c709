<?xml version="1.0" encoding="UTF-8"?>
<!--
  About page of a bookshelf (about.htm), made from the shelf's options.xml:
  its name, description, author and copyright, and where it lives on the web.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings"
    exclude-result-prefixes="str">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:variable name="o" select="/options"/>

  <xsl:variable name="name">
    <xsl:choose>
      <xsl:when test="normalize-space($o/bookshelfName) != ''"><xsl:value-of select="normalize-space($o/bookshelfName)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$w-about-shelf"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template match="/">
    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="concat($name, ' – ', $w-about)"/>
          <xsl:with-param name="description" select="normalize-space($o/description)"/>
          <xsl:with-param name="author" select="normalize-space($o/author)"/>
        </xsl:call-template>
      </head>
      <body class="qf-page qf-about">
        <xsl:call-template name="qf-skip-link"/>
        <xsl:call-template name="qf-shelf-bar">
          <xsl:with-param name="name" select="$name"/>
        </xsl:call-template>
        <main id="qf-main" class="qf-main qf-narrow" tabindex="-1">
          <p class="qf-kicker"><xsl:value-of select="$w-about-shelf"/></p>
          <h1 class="qf-title"><xsl:value-of select="$name"/></h1>
          <xsl:if test="normalize-space($o/description) != ''">
            <p class="qf-lead"><xsl:value-of select="$o/description"/></p>
          </xsl:if>
          <dl class="qf-facts-list">
            <xsl:if test="normalize-space($o/author) != ''">
              <dt>Author</dt>
              <dd><xsl:value-of select="$o/author"/></dd>
            </xsl:if>
            <xsl:if test="normalize-space($o/copyrightOwner) != ''">
              <dt>Copyright</dt>
              <dd>
                <xsl:text>© </xsl:text>
                <xsl:if test="normalize-space($o/copyrightYear) != ''">
                  <xsl:value-of select="$o/copyrightYear"/>
                  <xsl:text> </xsl:text>
                </xsl:if>
                <xsl:value-of select="$o/copyrightOwner"/>
              </dd>
            </xsl:if>
            <xsl:call-template name="web-address">
              <xsl:with-param name="label" select="$w-home"/>
              <xsl:with-param name="value" select="$o/homeURL"/>
            </xsl:call-template>
            <xsl:call-template name="web-address">
              <xsl:with-param name="label" select="'On the web'"/>
              <xsl:with-param name="value" select="$o/bookshelfURL"/>
            </xsl:call-template>
          </dl>
          <p class="qf-actions">
            <a class="qf-btn qf-btn-primary" href="index.htm">
              <span class="qf-label"><xsl:value-of select="$top"/></span>
              <span class="qf-arrow" aria-hidden="true">→</span>
            </a>
            <a class="qf-btn" href="custom.htm"><xsl:value-of select="$w-about-books"/></a>
          </p>
        </main>
        <xsl:call-template name="qf-shelf-foot"/>
      </body>
    </html>
  </xsl:template>

  <!-- A web address as a link; anything that is not one stays text. -->
  <xsl:template name="web-address">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <xsl:variable name="v" select="normalize-space($value)"/>
    <xsl:if test="$v != ''">
      <dt><xsl:value-of select="$label"/></dt>
      <dd>
        <xsl:choose>
          <xsl:when test="starts-with(translate($v, 'HTPS', 'htps'), 'http://') or starts-with(translate($v, 'HTPS', 'htps'), 'https://')">
            <a href="{$v}"><xsl:value-of select="$v"/></a>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
        </xsl:choose>
      </dd>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
