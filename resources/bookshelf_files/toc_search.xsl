<?xml version="1.0" encoding="UTF-8"?>
<!--
  Search page of a bookshelf (search.htm). The words are looked up by
  qfsearch.js in qframe_urls.js, the script the table of contents writes
  beside this page: the books' addresses, the text of their pages and the
  words to leave out. Both are plain script files, so the search also works
  when the pages are opened straight from the disk.

  The page also carries a hidden catalogue of the books and the titles of
  their pages (from qframetoc.xml), which the results show; a final book's
  entry names the folder of its final pages, where its hits lead (in the
  web copy of a shelf, web = 'vweb', every book's pages lie in its folder).
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings"
    exclude-result-prefixes="str">

  <xsl:include href="qfcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:variable name="shelf" select="/bookshelf"/>

  <xsl:template match="/">
    <html lang="{$qf-lang}">
      <head>
        <xsl:call-template name="qf-head">
          <xsl:with-param name="title" select="concat($shelf/@name, ' – ', $search)"/>
        </xsl:call-template>
        <script src="qframe_urls.js" defer="defer"></script>
        <script src="qfsearch.js" defer="defer"></script>
      </head>
      <body class="qf-page qf-search-page">
        <xsl:call-template name="qf-skip-link"/>
        <xsl:call-template name="qf-shelf-bar">
          <xsl:with-param name="name" select="$shelf/@name"/>
          <xsl:with-param name="current" select="'search'"/>
        </xsl:call-template>
        <main id="qf-main" class="qf-main qf-narrow" tabindex="-1">
          <h1 class="qf-title qf-cap"><xsl:value-of select="$search"/></h1>
          <form id="qf-search-form" class="qf-search-form" action="search.htm" method="get" role="search">
            <label class="qf-visually-hidden" for="qf-q"><xsl:value-of select="$search"/></label>
            <input type="search" id="qf-q" name="q" autocomplete="off" placeholder="{$search}…"/>
            <button type="submit" class="qf-btn qf-btn-primary">
              <span class="qf-label"><xsl:value-of select="$search"/></span>
            </button>
          </form>
          <p id="qf-search-status" class="qf-search-status" role="status"
             data-none="No page holds all of these words."
             data-one="1 page found."
             data-many="{{n}} pages found."
             data-short="Type a word of at least two letters."
             data-noise="These words are too common to search for."
             data-missing="The search index of this bookshelf has not been made yet."
             data-page="{$w-page}"></p>
          <noscript><p class="qf-empty">The search needs JavaScript.</p></noscript>
          <ol id="qf-results" class="qf-results"></ol>
          <div id="qf-catalogue" hidden="hidden">
            <xsl:for-each select="/bookshelf/category/subcategory/format/qframe">
              <ol data-url="{concat(../../../@name, '/', ../../@name, '/', ../@name, '/', title)}"
                  data-title="{alias}" data-where="{../../../@alias} › {../../@alias}">
                <xsl:if test="@version = 'Final' and $web != 'vweb'">
                  <xsl:attribute name="data-pages">final/</xsl:attribute>
                </xsl:if>
                <xsl:for-each select="pageTitles/title">
                  <li><xsl:value-of select="."/></li>
                </xsl:for-each>
              </ol>
            </xsl:for-each>
          </div>
        </main>
        <xsl:call-template name="qf-shelf-foot"/>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>
