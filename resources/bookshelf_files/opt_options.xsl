<?xml version="1.0" encoding="UTF-8"?>
<!--
  Settings page of a bookshelf (options.htm), made from its options.xml: a
  plain table of what the shelf is set to, for the author who looks after
  it. Keys it does not know are listed too, by their own names.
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
      <xsl:otherwise><xsl:value-of select="$bookshelf"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template match="/">
    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="concat($name, ' – Settings')"/>
        </xsl:call-template>
        <meta name="robots" content="noindex"/>
      </head>
      <body class="qf-page qf-settings">
        <xsl:call-template name="qf-skip-link"/>
        <xsl:call-template name="qf-shelf-bar">
          <xsl:with-param name="name" select="$name"/>
        </xsl:call-template>
        <main id="qf-main" class="qf-main qf-narrow" tabindex="-1">
          <p class="qf-kicker qf-cap"><xsl:value-of select="$bookshelf"/></p>
          <h1 class="qf-title">Settings</h1>
          <p class="qf-lead">How this bookshelf is set up. The bookshelf's options in Quillframe Maker change these values.</p>
          <table class="qf-settings-table">
            <caption class="qf-visually-hidden">Settings</caption>
            <tbody>
              <xsl:apply-templates select="$o/*"/>
            </tbody>
          </table>
        </main>
        <xsl:call-template name="qf-shelf-foot"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="options/*">
    <tr>
      <th scope="row">
        <xsl:call-template name="label">
          <xsl:with-param name="key" select="local-name()"/>
        </xsl:call-template>
      </th>
      <td>
        <xsl:variable name="v" select="normalize-space(.)"/>
        <xsl:choose>
          <xsl:when test="$v = 'True' or $v = 'true'">Yes</xsl:when>
          <xsl:when test="$v = 'False'">No</xsl:when>
          <xsl:when test="$v = ''"><span class="qf-muted">–</span></xsl:when>
          <xsl:when test="contains(local-name(), 'Width') or contains(local-name(), 'Height')">
            <xsl:value-of select="$v"/>
            <xsl:text> pixels</xsl:text>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
        </xsl:choose>
      </td>
    </tr>
  </xsl:template>

  <xsl:template name="label">
    <xsl:param name="key"/>
    <xsl:choose>
      <xsl:when test="$key = 'saveHighRes'">Full-size copies of the pictures</xsl:when>
      <xsl:when test="$key = 'feedback'">Feedback form at the end of each book</xsl:when>
      <xsl:when test="$key = 'bookshelfName'">Name</xsl:when>
      <xsl:when test="$key = 'description'">Description</xsl:when>
      <xsl:when test="$key = 'author'">Author</xsl:when>
      <xsl:when test="$key = 'copyright'">Copyright text</xsl:when>
      <xsl:when test="$key = 'bookshelfURL'">Address on the web</xsl:when>
      <xsl:when test="$key = 'homeURL'">Home page</xsl:when>
      <xsl:when test="$key = 'copyrightOwner'">Copyright owner</xsl:when>
      <xsl:when test="$key = 'copyrightYear'">Copyright year</xsl:when>
      <xsl:when test="$key = 'templateName'">Page template</xsl:when>
      <xsl:when test="$key = 'maxImageHeight'">Largest picture height</xsl:when>
      <xsl:when test="$key = 'maxImageWidth'">Largest picture width</xsl:when>
      <xsl:when test="$key = 'thumbnailHeight'">Thumbnail width</xsl:when>
      <xsl:when test="$key = 'maxHRWidth'">Largest full-size width</xsl:when>
      <xsl:when test="$key = 'imgCompression'">JPEG quality (2 is best)</xsl:when>
      <xsl:when test="$key = 'adsense'">Advertising</xsl:when>
      <xsl:when test="$key = 'bookPDFs'">PDF of every book</xsl:when>
      <xsl:otherwise><code><xsl:value-of select="$key"/></code></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

</xsl:stylesheet>
