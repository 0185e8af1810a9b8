// Request texts are compared whole against golden texts: blogs parse them
// byte for byte. Replies come from fixtures in replies/.
#include <gtest/gtest.h>

#include <thread>

#include "engine/Txmlrpc.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

// Directory of the reply fixtures, fixed at build time by the MIRVANEL_WIRE_REPLIES macro.
const std::string kReplies = MIRVANEL_WIRE_REPLIES;

// Reads a whole fixture file from that directory as one string.
std::string Reply(const std::string& name) { return test::ReadFile(kReplies + "/" + name); }

// Every golden request starts with this prolog, which has a single-quoted version and no
// whitespace between elements, so comparisons are byte exact.
const std::string kHead = "<?xml version='1.0'?><methodCall><methodName>";
// Wraps already escaped text as one string parameter, the form a kXmlString AddParam writes.
std::string S(const std::string& v) { return "<param><value><string>" + v + "</string></value></param>"; }
// Parentheses in the password become numeric entities because string values use the same escape
// set as the HTML helper.
const std::string kCreds = S("me") + S("p&#40;w&#41;");  // user "me", password "p(w)"

// Builds each request of the blog conversation and compares it with its golden text.
TEST(Txmlrpc, RequestTextsMatchTheGoldenTexts) {
  // Each case names a call, builds it through a lambda on a fresh codec, and holds the complete
  // expected request text.
  struct Case {
    const char* name;
    std::function<void(Txmlrpc&)> build;
    std::string golden;
  } cases[] = {
      {"getUsersBlogs",
       [](Txmlrpc& x) {
         // The app key goes first as an ordinary string parameter. Its golden text is spelled out
         // literally, so any change to the key breaks this case.
         x.BeginRequest("blogger.getUsersBlogs");
         x.AddParam(kBloggerAppKey, kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
       },
       kHead + "blogger.getUsersBlogs</methodName><params>" + S("yaj:drrqwatnaqok:xifzg:qam:rqayti:hrfrywfktd") +
           kCreds + "</params></methodCall>"},
      {"getCategoryList",
       [](Txmlrpc& x) {
         x.BeginRequest("mt.getCategoryList");
         x.AddParam("7", kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
       },
       kHead + "mt.getCategoryList</methodName><params>" + S("7") + kCreds + "</params></methodCall>"},
      {"getPost",
       [](Txmlrpc& x) {
         x.BeginRequest("metaWeblog.getPost");
         x.AddParam("17", kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
       },
       kHead + "metaWeblog.getPost</methodName><params>" + S("17") + kCreds + "</params></methodCall>"},
      {"newPost index post",
       [](Txmlrpc& x) {
         x.BeginRequest("metaWeblog.newPost");
         x.AddParam("7", kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
         // AddMember collects members in a separate buffer, and EndStruct emits them as one struct
         // param after the three string params already written.
         x.AddMember("dateCreated", "20081231T23:59:59Z", kXmlDateTime);
         // Only '<' and '>' are escaped here; the brackets and colons of the marker pass
         // unchanged.
         x.AddMember("description", "[::FILES::]<a>", kXmlString);
         // Non-ASCII text is written as raw UTF-8 bytes, not as character references.
         x.AddMember("title", "문서.txt", kXmlString);
         x.EndStruct();
         // The boolean is written as given inside <boolean> tags, after the struct.
         x.AddParam("0", kXmlBoolean);
       },
       kHead + "metaWeblog.newPost</methodName><params>" + S("7") + kCreds +
           "<param><value><struct>"
           "<member><name>dateCreated</name><value><dateTime.iso8601>20081231T23:59:59Z</dateTime.iso8601></value></member>"
           "<member><name>description</name><value><string>[::FILES::]&lt;a&gt;</string></value></member>"
           "<member><name>title</name><value><string>문서.txt</string></value></member>"
           "</struct></value></param>"
           "<param><value><boolean>0</boolean></value></param></params></methodCall>"},
      {"newPost from a plug-in",
       [](Txmlrpc& x) {
         x.BeginRequest("metaWeblog.newPost");
         x.AddParam("7", kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
         x.AddMember("title", "t", kXmlString);
         x.AddMember("description", "d", kXmlString);
         // AddArrayMember writes a member whose value is a one-element array of the given type,
         // kept among the ordinary members in call order.
         x.AddArrayMember("categories", "Music", kXmlString);
         x.AddMember("dateCreated", "20240101T00:00:00Z", kXmlDateTime);
         // kXmlI4 wraps the value in <i4> tags.
         x.AddMember("mt_allow_comments", "1", kXmlI4);
         x.AddMember("mt_allow_pings", "0", kXmlI4);
         x.AddMember("mt_keywords", "k", kXmlString);
         x.EndStruct();
         x.AddParam("1", kXmlBoolean);
       },
       kHead + "metaWeblog.newPost</methodName><params>" + S("7") + kCreds +
           "<param><value><struct>"
           "<member><name>title</name><value><string>t</string></value></member>"
           "<member><name>description</name><value><string>d</string></value></member>"
           "<member><name>categories</name><value><array><data><value><string>Music</string></value></data></array></value></member>"
           "<member><name>dateCreated</name><value><dateTime.iso8601>20240101T00:00:00Z</dateTime.iso8601></value></member>"
           "<member><name>mt_allow_comments</name><value><i4>1</i4></value></member>"
           "<member><name>mt_allow_pings</name><value><i4>0</i4></value></member>"
           "<member><name>mt_keywords</name><value><string>k</string></value></member>"
           "</struct></value></param>"
           "<param><value><boolean>1</boolean></value></param></params></methodCall>"},
      {"editPost",
       [](Txmlrpc& x) {
         x.BeginRequest("metaWeblog.editPost");
         x.AddParam("17", kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
         x.AddMember("description", "d", kXmlString);
         x.AddMember("title", "t", kXmlString);
         x.EndStruct();
         x.AddParam("0", kXmlBoolean);
       },
       kHead + "metaWeblog.editPost</methodName><params>" + S("17") + kCreds +
           "<param><value><struct>"
           "<member><name>description</name><value><string>d</string></value></member>"
           "<member><name>title</name><value><string>t</string></value></member>"
           "</struct></value></param>"
           "<param><value><boolean>0</boolean></value></param></params></methodCall>"},
      {"newMediaObject",
       [](Txmlrpc& x) {
         x.BeginRequest("metaWeblog.newMediaObject");
         x.AddParam("7", kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
         // kXmlBase64 wraps the text in <base64> tags without encoding it, so the placeholder
         // reaches the request unchanged.
         x.AddMember("bits", "$$bit$$", kXmlBase64);
         x.AddMember("name", "abc.jpg", kXmlString);
         // No boolean follows, so this request ends with the struct param.
         x.EndStruct();
       },
       kHead + "metaWeblog.newMediaObject</methodName><params>" + S("7") + kCreds +
           "<param><value><struct>"
           "<member><name>bits</name><value><base64>$$bit$$</base64></value></member>"
           "<member><name>name</name><value><string>abc.jpg</string></value></member>"
           "</struct></value></param></params></methodCall>"},
      {"setPostCategories",
       [](Txmlrpc& x) {
         x.BeginRequest("mt.setPostCategories");
         x.AddParam("17", kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
         x.AddMember("isPrimary", "1", kXmlBoolean);
         x.AddMember("categoryId", "3", kXmlString);
         x.AddMember("categoryName", "폴더", kXmlString);
         // EndArrayStruct emits the collected members as a struct inside a one-element array
         // param.
         x.EndArrayStruct();
       },
       kHead + "mt.setPostCategories</methodName><params>" + S("17") + kCreds +
           "<param><value><array><data><value><struct>"
           "<member><name>isPrimary</name><value><boolean>1</boolean></value></member>"
           "<member><name>categoryId</name><value><string>3</string></value></member>"
           "<member><name>categoryName</name><value><string>폴더</string></value></member>"
           "</struct></value></data></array></value></param></params></methodCall>"},
      {"deletePost",
       [](Txmlrpc& x) {
         x.BeginRequest("blogger.deletePost");
         x.AddParam(kBloggerAppKey, kXmlString);
         x.AddParam("17", kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
         x.AddParam("1", kXmlBoolean);
       },
       kHead + "blogger.deletePost</methodName><params>" + S("yaj:drrqwatnaqok:xifzg:qam:rqayti:hrfrywfktd") +
           S("17") + kCreds + "<param><value><boolean>1</boolean></value></param></params></methodCall>"},
      {"getRecentPosts",
       [](Txmlrpc& x) {
         x.BeginRequest("metaWeblog.getRecentPosts");
         x.AddParam("7", kXmlString);
         x.AddParam("me", kXmlString);
         x.AddParam("p(w)", kXmlString);
         // The post count goes out as a string param, not an int.
         x.AddParam("20000", kXmlString);
       },
       kHead + "metaWeblog.getRecentPosts</methodName><params>" + S("7") + kCreds + S("20000") +
           "</params></methodCall>"},
  };
  // EndRequest closes params and methodCall, and Request returns the whole text built so far.
  for (const Case& c : cases) {
    Txmlrpc x;
    c.build(x);
    x.EndRequest();
    EXPECT_EQ(x.Request(), c.golden) << c.name;
  }
}

// Only kXmlString values are entity-escaped; an int value is written raw even when it contains
// markup.
TEST(Txmlrpc, StringValuesAreEscapedOnceAndOtherTypesNotAtAll) {
  Txmlrpc x;
  x.BeginRequest("m");
  // All eight special characters become entities in one pass, and each single quote becomes &#39;.
  x.AddParam("<&''()+-%>", kXmlString);
  x.AddParam("<&>", kXmlInt);
  x.AddParam("x", 9);  // an unknown type writes an empty value
  x.EndRequest();
  EXPECT_EQ(x.Request(), kHead + "m</methodName><params>" +
                             S("&lt;&amp;&#39;&#39;&#40;&#41;&#43;&#45;&#37;&gt;") +
                             "<param><value><int><&></int></value></param>"
                             "<param><value></value></param></params></methodCall>");
}

// The member buffer is separate from the params. Members added before a param still form a struct,
// and that struct is placed where EndStruct is called, after "before".
TEST(Txmlrpc, AStructLandsWhereItIsClosed) {
  Txmlrpc x;
  x.BeginRequest("m");
  x.AddMember("a", "1", kXmlString);
  x.AddParam("before", kXmlString);
  x.EndStruct();
  x.EndRequest();
  EXPECT_EQ(x.Request(), kHead + "m</methodName><params>" + S("before") +
                             "<param><value><struct><member><name>a</name><value><string>1</string></value></member>"
                             "</struct></value></param></params></methodCall>");
  // A new request starts with an empty member buffer.
  x.AddMember("left", "over", kXmlString);
  // BeginRequest drops "left", so EndStruct writes an empty struct. Without EndRequest, Request
  // returns the text as it stands, with no closing params or methodCall tags.
  x.BeginRequest("n");
  x.EndStruct();
  EXPECT_EQ(x.Request(), kHead + "n</methodName><params><param><value><struct></struct></value></param>");
}

TEST(Txmlrpc, ListRepliesGiveOneGroupPerStruct) {
  Txmlrpc x;
  // In struct mode each top-level struct of the reply opens a group of name, value and type
  // records.
  x.ParseResponse(Reply("two_blogs.xml"), Txmlrpc::kStructMode);
  EXPECT_FALSE(x.Fault());
  ASSERT_EQ(x.Groups().size(), 2u);
  EXPECT_EQ(x.GetValue("url"), "");  // only a single group is searched
  // A group keeps its members in document order.
  const auto& second = x.Groups()[1];
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].name, "url");
  EXPECT_EQ(second[0].value, "http://two.example/");
  EXPECT_EQ(second[2].value, "Two & more");
  // Non-ASCII values come out intact as UTF-8 text.
  EXPECT_EQ(x.Groups()[0][2].value, "첫 블로그");
}

TEST(Txmlrpc, GetPostReply) {
  Txmlrpc x;
  x.ParseResponse(Reply("get_post.xml"), Txmlrpc::kStructMode);
  EXPECT_FALSE(x.Fault());
  ASSERT_EQ(x.Groups().size(), 1u);  // the nested struct's members fall into the post's group
  EXPECT_EQ(x.GetValue("TITLE"), "a &lt;b&gt; title");  // &amp;lt; is the text "&lt;"
  EXPECT_EQ(x.GetValue("description"), "[::FILES::]<a href=\"x\">part</a>");
  EXPECT_EQ(x.GetValue("link"), "http://blog.example/17");  // untyped value: a string
  EXPECT_EQ(x.GetValue("categories"), "First");             // only the first element
  EXPECT_EQ(x.GetValue("dateCreated"), "20081231T23:59:59");
  EXPECT_EQ(x.GetValue("inner"), "5");
  // The group's last record carries type kXmlInt, so typed values keep their type beside their
  // text.
  EXPECT_EQ(x.Groups()[0].back().type, kXmlInt);
  // An absent name gives the same empty string as an empty value, so this call alone cannot tell
  // the two apart.
  EXPECT_EQ(x.GetValue("missing"), "");
}

// Custom fields come as an array of structs inside the post: still one group,
// so every member of the post can be found.
TEST(Txmlrpc, StructsInsideThePostStayInItsGroup) {
  Txmlrpc x;
  x.ParseResponse(Reply("get_post_custom_fields.xml"), Txmlrpc::kStructMode);
  ASSERT_FALSE(x.Fault());
  ASSERT_EQ(x.Groups().size(), 1u);
  EXPECT_EQ(x.GetValue("postid"), "88");
  EXPECT_EQ(x.GetValue("description"), "<value>ABC</value><br><filelink>aHR0cDovL2EvMQ==|</filelink>");
  EXPECT_EQ(x.GetValue("link"), "http://blog.example/?p=88");
  // "key" lives in a custom-field struct nested inside the post, yet the lookup on the single
  // group still finds it.
  EXPECT_EQ(x.GetValue("key"), "_edit_lock");

  // A list of such posts: one group per post, however many structs each holds.
  std::string post = Reply("get_post_custom_fields.xml");
  // The outermost struct is cut out of the fixture; 9 is the length of "</struct>", so `to` lands
  // just past the last closing tag.
  const size_t from = post.find("<struct>");
  const size_t to = post.rfind("</struct>") + 9;
  // Wrapping the struct in <value> lets three copies stand as the elements of one array, a list of
  // three posts.
  const std::string one = "<value>" + post.substr(from, to - from) + "</value>";
  x.ParseResponse("<methodResponse><params><param><value><array><data>" + one + one + one +
                      "</data></array></value></param></params></methodResponse>",
                  Txmlrpc::kStructMode);
  ASSERT_FALSE(x.Fault());
  ASSERT_EQ(x.Groups().size(), 3u);
  // Each post gives the same 13 records, so no member of one post spills into its neighbour's
  // group.
  for (const auto& group : x.Groups()) EXPECT_EQ(group.size(), 13u);
}

// The XML reader decodes entities; the value is what the XML says, decoded
// exactly once, typed or untyped, compact or pretty-printed.
TEST(Txmlrpc, ValuesAreDecodedExactlyOnce) {
  // Each case is tried three ways: inside <string>, as bare text, and inside <string> padded with
  // newlines and spaces. All must give the same value in struct mode and, under the empty name, in
  // parameter mode.
  struct Case {
    const char* xml;
    const char* value;
  } cases[] = {
      {"a&amp;lt;b &amp;amp; c", "a&lt;b &amp; c"},
      {"&lt;filelink&gt;", "<filelink>"},
      {"caf&#233;", "caf\xc3\xa9"},
      {"&amp;#233;", "&#233;"},
      {"&amp;quot;&amp;nbsp;", "&quot;&nbsp;"},
      {"x &gt; y", "x > y"},
  };
  for (const Case& c : cases) {
    const std::string x = c.xml;
    for (const std::string& value : {"<string>" + x + "</string>", x, "\n  <string>" + x + "</string>\n  "}) {
      Txmlrpc codec;
      codec.ParseResponse("<methodResponse><params><param><value><struct><member><name>v</name><value>" + value +
                              "</value></member></struct></value></param></params></methodResponse>",
                          Txmlrpc::kStructMode);
      ASSERT_FALSE(codec.Fault()) << value;
      EXPECT_EQ(codec.GetValue("v"), c.value) << value;
      codec.ParseResponse("<methodResponse><params><param><value>" + value + "</value></param></params></methodResponse>",
                          Txmlrpc::kParamMode);
      // In parameter mode the value is looked up by the empty name.
      EXPECT_EQ(codec.GetValue(""), c.value) << "parameter mode: " << value;
    }
  }
}

// In parameter mode the single returned value forms one group with one record, typed kXmlString
// for both fixtures.
TEST(Txmlrpc, ParameterModeReplies) {
  struct Case {
    const char* file;
    const char* first;
  } cases[] = {{"new_post.xml", "123"}, {"untyped_param.xml", "42"}};
  for (const Case& c : cases) {
    Txmlrpc x;
    x.ParseResponse(Reply(c.file), Txmlrpc::kParamMode);
    EXPECT_FALSE(x.Fault()) << c.file;
    ASSERT_EQ(x.Groups().size(), 1u) << c.file;
    ASSERT_EQ(x.Groups()[0].size(), 1u) << c.file;
    EXPECT_EQ(x.GetValue(""), c.first) << c.file;
    EXPECT_EQ(x.Groups()[0][0].type, kXmlString) << c.file;
  }
}

// FirstParamType names the element inside the first param's value, ignoring surrounding
// whitespace. Bare or empty text counts as "string", and the empty-element <array/> counts as
// "array". Both modes must agree.
TEST(Txmlrpc, TheFirstParametersKindIsKnown) {
  struct Case {
    const char* value;
    const char* type;
  } cases[] = {
      {"<array><data></data></array>", "array"},
      {"<array/>", "array"},
      {"\n  <boolean>0</boolean>\n", "boolean"},
      {"no posts", "string"},
      {"", "string"},
      {"<struct><member><name>a</name><value><array><data/></array></value></member></struct>", "struct"},
  };
  for (const Case& c : cases) {
    for (int mode : {Txmlrpc::kStructMode, Txmlrpc::kParamMode}) {
      Txmlrpc x;
      x.ParseResponse(std::string("<methodResponse><params><param><value>") + c.value +
                          "</value></param></params></methodResponse>",
                      mode);
      EXPECT_EQ(x.FirstParamType(), c.type) << c.value;
    }
  }
  // A fault reply carries no param, so the type is empty.
  Txmlrpc x;
  x.ParseResponse(Reply("fault.xml"), Txmlrpc::kStructMode);
  EXPECT_EQ(x.FirstParamType(), "");
}

// A fault gives its text as "(code) message" in both modes, while a cut XML reply or an HTML page
// gives kNoReplyText.
TEST(Txmlrpc, FaultsAndNonRepliesGiveTheirText) {
  struct Case {
    const char* file;
    int mode;
    const char* text;
  } cases[] = {
      {"fault.xml", Txmlrpc::kStructMode, "(4) message"},
      {"fault.xml", Txmlrpc::kParamMode, "(4) message"},
      {"truncated.xml", Txmlrpc::kStructMode, kNoReplyText},
      {"html_error.html", Txmlrpc::kStructMode, kNoReplyText},
      {"html_error.html", Txmlrpc::kParamMode, kNoReplyText},
  };
  for (const Case& c : cases) {
    Txmlrpc x;
    x.ParseResponse(Reply(c.file), c.mode);
    EXPECT_TRUE(x.Fault()) << c.file << " " << c.mode;
    EXPECT_EQ(x.FaultText(), c.text) << c.file << " " << c.mode;
  }
  // An empty reply is also a fault.
  Txmlrpc empty;
  empty.ParseResponse("", Txmlrpc::kStructMode);
  EXPECT_TRUE(empty.Fault());
}

// The whole fixture must first parse cleanly, so any fault below comes from the cut and not from
// the fixture.
TEST(Txmlrpc, ACutOffReplyIsAFailureWhereverItIsCut) {
  const std::string whole = Reply("get_post.xml");
  Txmlrpc x;
  x.ParseResponse(whole, Txmlrpc::kStructMode);
  ASSERT_FALSE(x.Fault());
  // Prefix lengths run 1, 38, 75 and so on, and each stays at least two bytes short of the whole
  // text.
  for (size_t cut = 1; cut + 1 < whole.size(); cut += 37) {
    x.ParseResponse(std::string_view(whole).substr(0, cut), Txmlrpc::kStructMode);
    EXPECT_TRUE(x.Fault()) << "cut at " << cut;
  }
}

// Some hosts append their own markup or a notice after every page. The reply
// before it is whole, so it reads as the blog sent it; a reply cut before its
// end stays a failure (above).
TEST(Txmlrpc, TextAfterACompleteReplyDoesNotSpoilIt) {
  // Each tail follows a complete reply. Whether the reply is passed as text or read from a file,
  // it must parse without a fault and give 123.
  const std::string whole = Reply("new_post.xml");
  for (const char* tail : {"<script>track()</script>\n", "\nNotice: undefined index in x.php on line 3\n",
                           "<!-- served in 0.1 s -->\n<p>unclosed", "</extra>"}) {
    Txmlrpc x;
    x.ParseResponse(whole + tail, Txmlrpc::kParamMode);
    EXPECT_FALSE(x.Fault()) << tail;
    EXPECT_EQ(x.GetValue(""), "123") << tail;
    test::TempDir dir;
    test::WriteFile(dir.file("reply.xml"), whole + tail);
    // An empty text together with a path makes the codec read the reply from that file.
    x.ParseResponse({}, Txmlrpc::kParamMode, dir.file("reply.xml"));
    EXPECT_FALSE(x.Fault()) << "from a file: " << tail;
    EXPECT_EQ(x.GetValue(""), "123") << "from a file: " << tail;
  }
}

TEST(Txmlrpc, OddValues) {
  Txmlrpc x;
  x.ParseResponse(Reply("odd_values.xml"), Txmlrpc::kStructMode);
  ASSERT_FALSE(x.Fault());
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"cdata", ""},            // CDATA is not read
      {"empty", ""},            // nor is an empty-element tag
      {"spaced", "  kept  "},   // whitespace beside the typed child is not part of it
      {"spacedEmpty", ""},      // nor beside an empty one: the value is not bare text
      {"entity", "ab"},         // a declared entity is never expanded
      {"bare", "plain &amp; text"},
      {"base64", ""},
      {"double", ""},
      {"ci", "upper"},
  };
  // Each lookup checks one member of the fixture against what the reader keeps or leaves out.
  for (const Case& c : cases) EXPECT_EQ(x.GetValue(c.name), c.value) << c.name;

  // The same codec is reused, and "leak" must read exactly "xy".
  x.ParseResponse(Reply("external_entity.xml"), Txmlrpc::kStructMode);
  EXPECT_EQ(x.GetValue("leak"), "xy");
}

TEST(Txmlrpc, ValuesComeOutAsUtf8WhateverTheDeclaredEncoding) {
  Txmlrpc x;
  x.ParseResponse(Reply("euc_kr.xml"), Txmlrpc::kStructMode);
  ASSERT_FALSE(x.Fault());
  // Whatever encoding the fixture declares, the returned title must equal this UTF-8 literal.
  EXPECT_EQ(x.GetValue("title"), "한글 제목");
}

// When a path is given the text is ignored. Unparseable text still yields both groups, and a
// missing file is a fault that leaves Groups empty even though the text is a good reply.
TEST(Txmlrpc, ReadsFromAFileAndIgnoresTheText) {
  Txmlrpc x;
  x.ParseResponse("<not even xml", Txmlrpc::kStructMode, kReplies + "/two_blogs.xml");
  EXPECT_FALSE(x.Fault());
  EXPECT_EQ(x.Groups().size(), 2u);
  x.ParseResponse(Reply("two_blogs.xml"), Txmlrpc::kStructMode, kReplies + "/no-such-file.xml");
  EXPECT_TRUE(x.Fault());
  EXPECT_TRUE(x.Groups().empty());
}

// The callback receives the codec while it parses. Setting stop ends the read but keeps the groups
// built so far.
TEST(Txmlrpc, AStopFromOnProgressKeepsWhatWasRead) {
  Txmlrpc x;
  int steps = 0;
  x.OnProgress = [&](Txmlrpc& sender, bool& stop) {
    // Stop as soon as the second blog's group has started.
    stop = sender.Groups().size() == 2;
    ++steps;
  };
  x.ParseResponse(Reply("two_blogs.xml"), Txmlrpc::kStructMode);
  EXPECT_GT(steps, 0);
  EXPECT_FALSE(x.Fault());  // methodResponse was read; a stop is not a broken reply
  ASSERT_EQ(x.Groups().size(), 2u);
  EXPECT_EQ(x.Groups()[0].size(), 3u);
  // The stop came as soon as the second group opened, before any of its members were read.
  EXPECT_TRUE(x.Groups()[1].empty());

  // Stopping at the very first callback, before methodResponse is complete, counts as a fault and
  // leaves no groups.
  x.OnProgress = [](Txmlrpc&, bool& stop) { stop = true; };
  x.ParseResponse(Reply("two_blogs.xml"), Txmlrpc::kStructMode);
  EXPECT_TRUE(x.Fault());
  EXPECT_TRUE(x.Groups().empty());
}

// Four threads each parse the same text twenty times, each on its own codec. Every title must
// match the single-threaded result, so concurrent parses must not disturb one another.
TEST(Txmlrpc, InstancesOnSeveralThreadsDoNotMeet) {
  const std::string reply = Reply("get_post.xml");
  std::vector<std::thread> threads;
  std::vector<std::string> titles(4);
  for (auto& title : titles)
    threads.emplace_back([&reply, &title] {
      Txmlrpc x;
      for (int i = 0; i < 20; ++i) x.ParseResponse(reply, Txmlrpc::kStructMode);
      title = x.GetValue("title");
    });
  for (auto& t : threads) t.join();
  for (const auto& title : titles) EXPECT_EQ(title, "a &lt;b&gt; title");
}

TEST(Txmlrpc, XmlDecodeEntities) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&AMP;lt;", "<"},
      {"a&nbsp;b", "a b"},
      {"&quot;&gt;&Lt;", "\"><"},
      {"&amp;amp;", "&amp;"},  // one pass: replaced text is not scanned again
      {"&#39;", "&#39;"},
  };
  // Entity names match without regard to case, as &Lt; shows, and numeric references such as &#39;
  // are left as they are.
  for (const Case& c : cases) EXPECT_EQ(XmlDecodeEntities(c.in), c.out) << c.in;
}

TEST(Txmlrpc, Iso8601Dates) {
  DateTime last = 0;
  ASSERT_TRUE(EncodeDateTime(2008, 12, 31, 23, 59, 59, last));
  // The written form is compact: no dashes, colons in the time, and a trailing Z.
  EXPECT_EQ(DateTimeToIso8601(last), "20081231T23:59:59Z");
  // A clock read with milliseconds still writes the second it is in, not the next one.
  EXPECT_EQ(DateTimeToIso8601(last + 0.7 / 86400.0), "20081231T23:59:59Z");
  // Here 0.7 s stays in its second, while 0.99999 s rolls over into midnight of the next year.
  EXPECT_EQ(DateTimeToIso8601(last + 0.99999 / 86400.0), "20090101T00:00:00Z");
  // All these spellings parse to the same DateTime: with or without dashes and colons, a space
  // separator, fractional seconds, surrounding spaces, and zone suffixes, which are ignored rather
  // than applied.
  const char* sameMoment[] = {
      "20081231T23:59:59Z", "20081231T23:59:59", "2008-12-31T23:59:59", "2008-12-31T23:59:59+09:00",
      "2008-12-31 23:59:59", "20081231T23:59:59-0500", "20081231T235959", " 20081231T23:59:59.250Z ",
  };
  for (const char* text : sameMoment) EXPECT_DOUBLE_EQ(Iso8601ToDateTime(text), last) << text;
  // Unparseable or partial text, such as a date with no time or trailing junk, falls back to the
  // current time. The result must therefore lie between the two clock reads taken around the call.
  for (const char* text : {"", "yesterday", "20081331T00:00:00", "20081231", "20081231T23:59:59 junk"}) {
    DateTime before = NowDateTime();
    DateTime got = Iso8601ToDateTime(text);
    DateTime after = NowDateTime();
    EXPECT_TRUE(got >= before && got <= after) << text;
  }
}

}  // namespace
}  // namespace mirvanel
