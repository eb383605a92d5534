#include "models/clipboard/html_caption.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(HtmlCaptionTest, TextThenAlternativeTextThenAddress) {
  struct Case {
    std::string_view name;
    std::string_view html;
    std::string_view caption;
  };
  const Case cases[] = {
      {"a browser's Copy image",
       R"(<meta http-equiv="content-type" content="text/html; charset=utf-8">)"
       R"(<img src="https://example.org/lighthouse.png" alt="Lighthouse at dusk">)",
       "Lighthouse at dusk"},
      {"no alternative text: the address", R"(<img src="https://example.org/a.png">)",
       "https://example.org/a.png"},
      {"an address of another kind is no caption", R"(<IMG SRC='data:image/png;base64,AAAA'>)", ""},
      {"unquoted attributes", "<img alt=Harbour src=http://example.org/h.png>", "Harbour"},
      {"the page's text first", "<p>Figure 2: <b>the harbour</b></p><img alt=\"ignored\">",
       "Figure 2: the harbour"},
      {"references", "<p>Fish &amp; chips &#8212; &lt;5&gt; &#x41;&nbsp;B</p>",
       "Fish & chips \u2014 <5> A B"},
      {"an unknown reference stays", "<p>&copy; R&D</p>", "&copy; R&D"},
      {"script, style and comments hold no text",
       "<style>p{color:red}</style><script>alert('x')</script><!-- note --><p>Kept</p>", "Kept"},
      {"white space collapses", "<div>\n  one\t\ttwo  </div>\n", "one two"},
      {"a tag never closed", "<p>Open <img alt=\"cut", "Open"},
      {"an attribute named like another", "<img data-alt=\"no\" alt='yes'>", "yes"},
      {"empty", "", ""},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(caption_from_html(test.html), test.caption) << test.name;
  }
}

}  // namespace
}  // namespace vyn
