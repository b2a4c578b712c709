<?xml version="1.0" encoding="UTF-8"?>
<!--
  Shared parts of the bookshelf page templates: the parameters every page
  template receives, the words the pages show, and the pieces that several
  pages repeat (head, bars, pictures, footers).

  This file is included by the qfx_, toc_, opt_ and qft_ templates. Its name
  carries none of those prefixes, so the page generator never runs it as a
  page of its own.

  Values from books, folders and options always reach the page through
  xsl:value-of or attribute value templates, which escape them. The one
  exception is the text of a book page: it is HTML written in the page
  editor, so the template "qf-page-text" writes it as markup.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:str="http://exslt.org/strings"
    exclude-result-prefixes="str">

  <!-- Parameters handed to every template. The defaults are what a page
       shows when a template is run by hand (xsltproc) without them. -->
  <xsl:param name="web" select="''"/>
  <xsl:param name="search" select="'search'"/>
  <xsl:param name="back" select="'back'"/>
  <xsl:param name="next" select="'next'"/>
  <xsl:param name="top" select="'top'"/>
  <xsl:param name="style" select="'style'"/>
  <xsl:param name="bookshelf" select="'bookshelf'"/>
  <xsl:param name="titles" select="'titles'"/>
  <xsl:param name="all" select="'all'"/>
  <xsl:param name="thumbnails" select="'thumbnails'"/>
  <xsl:param name="pdf" select="''"/>
  <xsl:param name="highres" select="''"/>
  <!-- Accepted so that shelves that set it keep working; the pages load
       nothing from other sites, so no advertising code is written. -->
  <xsl:param name="adsense" select="''"/>
  <xsl:param name="homeURL" select="''"/>
  <xsl:param name="bookshelfURL" select="''"/>
  <xsl:param name="thumbnailHeight" select="''"/>

  <!-- Language of the pages and the few words that no parameter carries.
       A bookshelf in another language changes them here. -->
  <xsl:variable name="qf-lang" select="'en'"/>
  <xsl:variable name="w-page" select="'Page'"/>
  <xsl:variable name="w-contents" select="'Contents'"/>
  <xsl:variable name="w-of" select="'of'"/>
  <xsl:variable name="w-pages" select="'pages'"/>
  <xsl:variable name="w-one-page" select="'page'"/>
  <xsl:variable name="w-skip" select="'Skip to the page content'"/>
  <xsl:variable name="w-start" select="'Start reading'"/>
  <xsl:variable name="w-slideshow" select="'Slide show'"/>
  <xsl:variable name="w-picture-page" select="'Pictures'"/>
  <xsl:variable name="w-text-page" select="'Text only'"/>
  <xsl:variable name="w-print-contents" select="'Printable contents'"/>
  <xsl:variable name="w-print" select="'Print'"/>
  <xsl:variable name="w-by" select="'by'"/>
  <xsl:variable name="w-updated" select="'Updated'"/>
  <xsl:variable name="w-draft" select="'Draft'"/>
  <xsl:variable name="w-final" select="'Final'"/>
  <xsl:variable name="w-help" select="'Help'"/>
  <xsl:variable name="w-about" select="'About'"/>
  <xsl:variable name="w-home" select="'Home'"/>
  <xsl:variable name="w-full-size" select="'Open the full-size picture'"/>
  <xsl:variable name="w-video" select="'Video'"/>
  <xsl:variable name="w-no-pages" select="'This book has no pages yet.'"/>
  <xsl:variable name="w-larger-text" select="'Larger text'"/>
  <xsl:variable name="w-book-nav" select="'Book'"/>
  <xsl:variable name="w-book" select="'book'"/>
  <xsl:variable name="w-books" select="'books'"/>
  <xsl:variable name="w-no-books" select="'This bookshelf has no books yet.'"/>
  <xsl:variable name="w-about-books" select="'About these books'"/>
  <xsl:variable name="w-about-shelf" select="'About this bookshelf'"/>
  <xsl:variable name="w-more" select="'More ways to read'"/>
  <xsl:variable name="w-d-all" select="'Every page with its picture, on one page'"/>
  <xsl:variable name="w-d-text" select="'The text of every page, without pictures'"/>
  <xsl:variable name="w-d-show" select="'The pictures one after another'"/>
  <xsl:variable name="w-d-print" select="'The list of pages, ready to print'"/>
  <xsl:variable name="w-d-pdf" select="'The whole book as one file'"/>
  <xsl:variable name="w-d-help" select="'Keys and links that move through the book'"/>
  <xsl:variable name="w-page-nav" select="'Pages'"/>

  <!-- Where the shelf's own files lie, seen from a book page: a book is four
       folders below its shelf (type, category, format, book), and the pages
       of a final book one more, in its "final" folder. -->
  <xsl:variable name="qf-book-root">
    <xsl:choose>
      <xsl:when test="$web = 'final'">../../../../../</xsl:when>
      <xsl:otherwise>../../../../</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <!-- The thumbnails and full-size copies stay in the book folder itself. -->
  <xsl:variable name="qf-book-up">
    <xsl:if test="$web = 'final'">../</xsl:if>
  </xsl:variable>

  <!-- Thumbnails are as wide as the shelf option says; the height follows
       the picture. Only the proportions matter to the page (the style sheet
       sizes them), so a missing option simply gives 160. -->
  <xsl:variable name="qf-thumb-width">
    <xsl:choose>
      <xsl:when test="number($thumbnailHeight) &gt;= 10">
        <xsl:value-of select="floor(number($thumbnailHeight))"/>
      </xsl:when>
      <xsl:otherwise>160</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <!-- ============================================================ values -->

  <!-- A stored value, or nothing when it is empty or "[Empty]". -->
  <xsl:template name="qf-value">
    <xsl:param name="of"/>
    <xsl:variable name="v" select="normalize-space($of)"/>
    <xsl:if test="$v != '[Empty]'">
      <xsl:value-of select="$v"/>
    </xsl:if>
  </xsl:template>

  <!-- Page number with two digits, as in the file names (slide01.htm). -->
  <xsl:template name="qf-pad">
    <xsl:param name="n"/>
    <xsl:value-of select="format-number($n, '00')"/>
  </xsl:template>

  <!-- The picture file of a page: empty for "[Empty]", a video or anything
       else that is not a file name. -->
  <xsl:template name="qf-picture-file">
    <xsl:param name="page" select="."/>
    <xsl:variable name="p" select="normalize-space($page/picture)"/>
    <xsl:if test="$p != '' and $p != '[Empty]' and not(contains($p, '{'))">
      <xsl:value-of select="$p"/>
    </xsl:if>
  </xsl:template>

  <!-- A relative address made of one file or folder name: every character
       that could end or change the address is escaped. -->
  <xsl:template name="qf-encode">
    <xsl:param name="name"/>
    <xsl:value-of select="str:encode-uri($name, true())"/>
  </xsl:template>

  <!-- A relative address of several names joined by "/". -->
  <xsl:template name="qf-encode-path">
    <xsl:param name="path"/>
    <xsl:choose>
      <xsl:when test="contains($path, '/')">
        <xsl:value-of select="str:encode-uri(substring-before($path, '/'), true())"/>
        <xsl:text>/</xsl:text>
        <xsl:call-template name="qf-encode-path">
          <xsl:with-param name="path" select="substring-after($path, '/')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="str:encode-uri($path, true())"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Plain text of a piece of page HTML, for short excerpts: tags dropped,
       the usual entities turned back into characters, at most $max
       characters, cut at a word. -->
  <xsl:template name="qf-excerpt">
    <xsl:param name="html"/>
    <xsl:param name="max" select="220"/>
    <xsl:variable name="plain">
      <xsl:call-template name="qf-strip-tags">
        <xsl:with-param name="s" select="$html"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="t" select="normalize-space(str:replace(str:replace(str:replace(str:replace(str:replace($plain, '&amp;#160;', ' '), '&amp;nbsp;', ' '), '&amp;lt;', '&lt;'), '&amp;gt;', '&gt;'), '&amp;amp;', '&amp;'))"/>
    <xsl:choose>
      <xsl:when test="string-length($t) &lt;= $max">
        <xsl:value-of select="$t"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="cut" select="substring($t, 1, $max)"/>
        <xsl:call-template name="qf-before-last-space">
          <xsl:with-param name="s" select="$cut"/>
        </xsl:call-template>
        <xsl:text>…</xsl:text>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="qf-strip-tags">
    <xsl:param name="s"/>
    <xsl:choose>
      <xsl:when test="contains($s, '&lt;') and contains(substring-after($s, '&lt;'), '&gt;')">
        <xsl:value-of select="substring-before($s, '&lt;')"/>
        <xsl:text> </xsl:text>
        <xsl:call-template name="qf-strip-tags">
          <xsl:with-param name="s" select="substring-after(substring-after($s, '&lt;'), '&gt;')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$s"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="qf-before-last-space">
    <xsl:param name="s"/>
    <xsl:param name="done" select="''"/>
    <xsl:choose>
      <xsl:when test="contains($s, ' ')">
        <xsl:call-template name="qf-before-last-space">
          <xsl:with-param name="s" select="substring-after($s, ' ')"/>
          <xsl:with-param name="done" select="concat($done, substring-before($s, ' '), ' ')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="$done = ''">
        <xsl:value-of select="$s"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="normalize-space($done)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ============================================================ pieces -->

  <!-- Everything a page's head holds. $root leads from the page to the
       shelf folder (empty on shelf pages). -->
  <xsl:template name="qf-head">
    <xsl:param name="title"/>
    <xsl:param name="root" select="''"/>
    <xsl:param name="description" select="''"/>
    <xsl:param name="author" select="''"/>
    <xsl:param name="keywords" select="''"/>
    <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
    <meta name="viewport" content="width=device-width, initial-scale=1"/>
    <title><xsl:value-of select="$title"/></title>
    <meta name="generator" content="Quillframe Maker"/>
    <xsl:if test="$description != ''">
      <meta name="description" content="{$description}"/>
    </xsl:if>
    <xsl:if test="$author != ''">
      <meta name="author" content="{$author}"/>
    </xsl:if>
    <xsl:if test="$keywords != ''">
      <meta name="keywords" content="{$keywords}"/>
    </xsl:if>
    <link rel="icon" type="image/svg+xml" href="{$root}_resources/logo.svg"/>
    <link rel="stylesheet" href="{$root}qframe1.css"/>
    <script src="{$root}qframe.js" defer="defer"></script>
  </xsl:template>

  <xsl:template name="qf-skip-link">
    <a class="qf-skip" href="#qf-main"><xsl:value-of select="$w-skip"/></a>
  </xsl:template>

  <!-- The button that switches to larger text (remembered by qframe.js). -->
  <xsl:template name="qf-style-button">
    <button type="button" class="qf-btn qf-btn-quiet qf-style-toggle" aria-pressed="false"
            title="{$w-larger-text}" hidden="hidden">
      <span class="qf-icon-text" aria-hidden="true">A<small>A</small></span>
      <span class="qf-label"><xsl:value-of select="$style"/></span>
    </button>
  </xsl:template>

  <!-- Top bar of a book page: the book's name (to its title page) and the
       way to the shelf. $current names the page it is on. -->
  <xsl:template name="qf-book-bar">
    <xsl:param name="book"/>
    <xsl:param name="current" select="''"/>
    <header class="qf-bar">
      <div class="qf-bar-inner">
        <a class="qf-brand" href="index.htm">
          <img class="qf-logo" src="{$qf-book-root}_resources/logo.svg" alt="" width="28" height="28"/>
          <span class="qf-brand-text">
            <span class="qf-brand-title"><xsl:value-of select="$book/title"/></span>
            <span class="qf-brand-sub">
              <xsl:value-of select="$book/category"/>
              <xsl:text> › </xsl:text>
              <xsl:value-of select="$book/subcategory"/>
            </span>
          </span>
        </a>
        <nav class="qf-nav" aria-label="{$w-book-nav}">
          <ul>
            <li>
              <a class="qf-btn qf-btn-quiet" href="index.htm">
                <xsl:if test="$current = 'index'"><xsl:attribute name="aria-current">page</xsl:attribute></xsl:if>
                <span class="qf-label"><xsl:value-of select="$top"/></span>
              </a>
            </li>
            <li>
              <a class="qf-btn qf-btn-quiet" href="{$qf-book-root}index.htm">
                <xsl:if test="$web = 'vweb' and $bookshelfURL != ''">
                  <xsl:attribute name="href"><xsl:value-of select="$bookshelfURL"/></xsl:attribute>
                </xsl:if>
                <span class="qf-label"><xsl:value-of select="$bookshelf"/></span>
              </a>
            </li>
            <li>
              <a class="qf-btn qf-btn-quiet" href="{$qf-book-root}search.htm">
                <span class="qf-label"><xsl:value-of select="$search"/></span>
              </a>
            </li>
            <xsl:if test="$homeURL != ''">
              <li>
                <a class="qf-btn qf-btn-quiet" href="{$homeURL}">
                  <span class="qf-label"><xsl:value-of select="$w-home"/></span>
                </a>
              </li>
            </xsl:if>
            <li><xsl:call-template name="qf-style-button"/></li>
          </ul>
        </nav>
      </div>
    </header>
  </xsl:template>

  <!-- Top bar of a shelf page. $current names the page it is on. -->
  <xsl:template name="qf-shelf-bar">
    <xsl:param name="name"/>
    <xsl:param name="current" select="''"/>
    <header class="qf-bar">
      <div class="qf-bar-inner">
        <a class="qf-brand" href="index.htm">
          <xsl:if test="$current = 'index'"><xsl:attribute name="aria-current">page</xsl:attribute></xsl:if>
          <img class="qf-logo" src="_resources/logo.svg" alt="" width="28" height="28"/>
          <span class="qf-brand-text">
            <span class="qf-brand-title"><xsl:value-of select="$name"/></span>
            <span class="qf-brand-sub qf-cap"><xsl:value-of select="$bookshelf"/></span>
          </span>
        </a>
        <nav class="qf-nav" aria-label="{$bookshelf}">
          <ul>
            <li>
              <a class="qf-btn qf-btn-quiet" href="index.htm">
                <xsl:if test="$current = 'index'"><xsl:attribute name="aria-current">page</xsl:attribute></xsl:if>
                <span class="qf-label"><xsl:value-of select="$top"/></span>
              </a>
            </li>
            <li>
              <a class="qf-btn qf-btn-quiet" href="search.htm">
                <xsl:if test="$current = 'search'"><xsl:attribute name="aria-current">page</xsl:attribute></xsl:if>
                <span class="qf-label"><xsl:value-of select="$search"/></span>
              </a>
            </li>
            <xsl:if test="$homeURL != ''">
              <li>
                <a class="qf-btn qf-btn-quiet" href="{$homeURL}">
                  <span class="qf-label-plain"><xsl:value-of select="$w-home"/></span>
                </a>
              </li>
            </xsl:if>
            <li><xsl:call-template name="qf-style-button"/></li>
          </ul>
        </nav>
      </div>
    </header>
  </xsl:template>

  <!-- Footer of a shelf page: the shelf's other pages. -->
  <xsl:template name="qf-shelf-foot">
    <footer class="qf-foot">
      <div class="qf-foot-note">
        <a href="custom.htm"><xsl:value-of select="$w-about-books"/></a>
        <xsl:text> · </xsl:text>
        <a href="qframetocp.htm"><xsl:value-of select="$w-print-contents"/></a>
        <xsl:text> · </xsl:text>
        <a href="about.htm"><xsl:value-of select="$w-about-shelf"/></a>
      </div>
    </footer>
  </xsl:template>

  <!-- The picture of a page as a figure: the picture itself (linked to its
       full-size copy when the shelf keeps them, or to $link when given), a
       video notice, or nothing. The alt text is the picture label, or the
       page title when the page has no label. -->
  <xsl:template name="qf-figure">
    <xsl:param name="page" select="."/>
    <xsl:param name="link" select="''"/>
    <xsl:variable name="file">
      <xsl:call-template name="qf-picture-file">
        <xsl:with-param name="page" select="$page"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="label">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$page/picLabel"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="alt">
      <xsl:choose>
        <xsl:when test="$label != ''"><xsl:value-of select="$label"/></xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="qf-value">
            <xsl:with-param name="of" select="$page/title"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$file != ''">
        <xsl:variable name="src">
          <xsl:call-template name="qf-encode">
            <xsl:with-param name="name" select="$file"/>
          </xsl:call-template>
        </xsl:variable>
        <figure class="qf-figure">
          <xsl:variable name="img">
            <img class="qf-pic" src="{$src}" alt="{$alt}">
              <xsl:if test="number($page/picture/@width) &gt; 0 and number($page/picture/@height) &gt; 0">
                <xsl:attribute name="width"><xsl:value-of select="$page/picture/@width"/></xsl:attribute>
                <xsl:attribute name="height"><xsl:value-of select="$page/picture/@height"/></xsl:attribute>
              </xsl:if>
            </img>
          </xsl:variable>
          <xsl:choose>
            <xsl:when test="$link != ''">
              <a class="qf-pic-link" href="{$link}"><xsl:copy-of select="$img"/></a>
            </xsl:when>
            <xsl:when test="$highres = 'highres' and $page/picture/@dwidth">
              <a class="qf-pic-link qf-zoom" href="{$qf-book-up}highres/{$src}" title="{$w-full-size}">
                <xsl:copy-of select="$img"/>
              </a>
            </xsl:when>
            <xsl:otherwise>
              <xsl:copy-of select="$img"/>
            </xsl:otherwise>
          </xsl:choose>
          <xsl:if test="$label != ''">
            <figcaption><xsl:value-of select="$label"/></figcaption>
          </xsl:if>
        </figure>
      </xsl:when>
      <xsl:when test="$page/picture/@vid and normalize-space($page/picture/@vid) != ''">
        <figure class="qf-figure qf-video">
          <div class="qf-video-box">
            <img src="{$qf-book-root}_resources/video.svg" alt="" width="64" height="64"/>
            <p>
              <strong><xsl:value-of select="$w-video"/></strong>
              <xsl:text>: </xsl:text>
              <xsl:value-of select="$page/picture/@provider"/>
              <xsl:text> </xsl:text>
              <span class="qf-video-id"><xsl:value-of select="$page/picture/@vid"/></span>
            </p>
          </div>
          <xsl:if test="$label != ''">
            <figcaption><xsl:value-of select="$label"/></figcaption>
          </xsl:if>
        </figure>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- A small picture of a page for lists: its thumbnail, or a placeholder. -->
  <xsl:template name="qf-thumb">
    <xsl:param name="page" select="."/>
    <xsl:param name="dir" select="concat($qf-book-up, 'thumbnails/')"/>
    <xsl:variable name="file">
      <xsl:call-template name="qf-picture-file">
        <xsl:with-param name="page" select="$page"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="w" select="number($page/picture/@width)"/>
    <xsl:variable name="h" select="number($page/picture/@height)"/>
    <xsl:choose>
      <xsl:when test="$file != ''">
        <img class="qf-thumb" src="{$dir}{str:encode-uri($file, true())}" alt="" loading="lazy">
          <xsl:if test="$w &gt; 0 and $h &gt; 0">
            <xsl:attribute name="width"><xsl:value-of select="$qf-thumb-width"/></xsl:attribute>
            <xsl:attribute name="height"><xsl:value-of select="round($qf-thumb-width * $h div $w)"/></xsl:attribute>
          </xsl:if>
        </img>
      </xsl:when>
      <xsl:otherwise>
        <span class="qf-thumb qf-thumb-none" aria-hidden="true"></span>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The text of a book page. It is HTML written in the page editor and
       stored in a CDATA section, so it is written out as markup, unescaped:
       the only place where a template does so. -->
  <xsl:template name="qf-page-text">
    <xsl:param name="page" select="."/>
    <div class="qf-text">
      <xsl:value-of select="$page/text" disable-output-escaping="yes"/>
    </div>
  </xsl:template>

  <!-- The copyright line of a book (and of one of its pages). -->
  <xsl:template name="qf-copyright">
    <xsl:param name="book"/>
    <xsl:param name="page" select="/.."/>
    <xsl:variable name="pageCp">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$page/cp"/>
      </xsl:call-template>
    </xsl:variable>
    <!-- bookCopyright holds the key of the language's copyright text (or
         a text of the author's own); the text of a key is what every page
         of the book carries, so the book's pages show the first page's. -->
    <xsl:variable name="firstPageCp">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/pages/page[1]/cp"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="bookCp">
      <xsl:choose>
        <xsl:when test="$firstPageCp != ''"><xsl:value-of select="$firstPageCp"/></xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="qf-value">
            <xsl:with-param name="of" select="$book/bookCopyright"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="owner">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/bookCopyrightOwner"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="year">
      <xsl:call-template name="qf-value">
        <xsl:with-param name="of" select="$book/bookCopyrightYear"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="text">
      <xsl:choose>
        <xsl:when test="$pageCp != ''"><xsl:value-of select="$pageCp"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$bookCp"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$owner != '' and not(contains($text, $owner))">
      <xsl:text>© </xsl:text>
      <xsl:if test="$year != '' and not(contains($text, $year))">
        <xsl:value-of select="$year"/>
        <xsl:text> </xsl:text>
      </xsl:if>
      <xsl:value-of select="$owner"/>
      <xsl:if test="$text != ''">
        <xsl:text>. </xsl:text>
      </xsl:if>
    </xsl:if>
    <xsl:value-of select="$text"/>
  </xsl:template>

</xsl:stylesheet>
