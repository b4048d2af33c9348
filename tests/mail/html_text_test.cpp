/*
 * Checks that htmlTextLines turns HTML into readable text lines. Tags are dropped and white space
 * collapses. Blocks, paragraphs, breaks, list items and table rows become lines. Head, style,
 * script, title, comments and declarations are removed, and character references are decoded. A
 * link's address is appended in parentheses when it differs from the link text. Each case passes
 * one UTF-16 string and compares the whole returned list, so extra or missing empty lines fail the
 * case too.
 */
#include "mail/html_text.h"

#include <gtest/gtest.h>

namespace {

TEST(htmlTextLines, ReadableTextOfTheMarkup) {
    // One case per markup feature. In expected, an empty string stands for the blank line that
    // sets paragraphs, headings and lists apart from what follows; several empty breaks in a row
    // give only one such line.
    struct Case {
        const char* name;
        // UTF-16 so non-ASCII text survives exactly. For example, &#150; becomes an en dash, while
        // &#0; and the lone surrogate &#xD800; both become U+FFFD.
        const char16_t* html;
        QStringList expected;
    } cases[] = {
        {"tags go, white space collapses", u"<b>bold</b>  and\n\t<i>italic</i> ", {"bold and italic"}},
        {"blocks are lines", u"<div>one</div><div>two</div>three", {"one", "two", "three"}},
        {"paragraphs are set apart", u"<p>one</p><p>two</p><h1>Title</h1>end", {"one", "", "two", "", "Title", "", "end"}},
        {"breaks, and of several empty lines one", u"a<br>b<br/><br><BR><br>c<p></p><p></p>d", {"a", "b", "", "c", "", "d"}},
        {"head, style, script and title are not shown",
         u"<html><head><title>T</title><style>p { x: 1 }</style></head><body><script>if (a<b) x();</script>"
         u"text<STYLE type=\"text/css\">a{}</style ></body></html>",
         {"text"}},
        {"a style sheet never closed hides the rest", u"text<style>a { }", {"text"}},
        {"comments and declarations", u"<!DOCTYPE html>a<!-- <p>hidden</p> -->b<!--[if mso]>x<![endif]-->c<?xml x?>d",
         {"abcd"}},
        {"references", u"&lt;&amp;&gt; &quot;&apos; &eacute;&Eacute; &euro;&hellip; &#233;&#xE9;&#X1F600;&#150;&#0;&#xD800;",
         {u"<&> \"' éÉ €… éé😀–\uFFFD\uFFFD"_qs}},
        {"references without their semicolon", u"a&amp b &copy 2020 &ampx &copy=2 &unknown; &eacute &#65 & x",
         {u"a& b © 2020 &ampx &copy=2 &unknown; &eacute A & x"_qs}},
        {"links show their address where it differs",
         u"<a href=\"https://shop.example/p?a=1&amp;b=2\">Read</a>, <A HREF=https://shop.example/>shop.example</a>, "
         u"<a href=\"mailto:ana@example.org\">ana@example.org</a>, <a href=\"#top\">Top</a>, "
         u"<a href=\"javascript:go()\">Go</a>, <a href=\"https://x.example/i\"><img src=\"i.png\"></a>end",
         {"Read (https://shop.example/p?a=1&b=2), shop.example, ana@example.org, Top, Go, end"}},
        {"a link never closed ends with the text", u"<a href='u'>open", {"open (u)"}},
        {"lists", u"<ul><li>one<li>two</li></ul>after", {"\u2022 one", "\u2022 two", "", "after"}},
        {"table cells", u"<table><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr></table>", {"a b", "c"}},
        {"preformatted text keeps its spaces and breaks", u"<pre>  a\n    b  c</pre>d", {"  a", "    b  c", "", "d"}},
        {"a \"<\" that starts no tag is text", u"a < b and 3<4 <3", {"a < b and 3<4 <3"}},
        {"a tag never closed hides the rest", u"text <a href=\"x", {"text"}},
        {"\">\" inside a quoted value", u"<a title=\"x>y\" href=\"u\">t</a>", {"t (u)"}},
        {"invisible padding and trailing spaces", u"<div>&zwnj;&nbsp;&zwnj;&nbsp;&#173;</div><div>a&nbsp;</div>", {"a"}},
        {"nothing", u"", {}},
    };
    // The empty input must give an empty list, not one empty line.
    for (const Case& c : cases) EXPECT_EQ(htmlTextLines(QString::fromUtf16(c.html)), c.expected) << c.name;
}

}  // namespace
