// The login-time calls to the blog: which blog of the account to use and its
// categories. They run on the login thread while the GUI thread may read the
// fields or abort the request, so the blog is asked with neither the field
// lock nor the catalogue lock held.
#include "common/TextHelpers.h"
#include "engine/Ttistory.h"

namespace mirvanel {
namespace {

struct BlogEntry {
  std::string url, blogid, blogname;
};

// The first value of each member, whatever order the blog sends them in.
BlogEntry BlogOf(const Txmlrpc::Group& group) {
  BlogEntry b;
  bool url = false, id = false, name = false;
  for (const Txmlrecv& item : group) {
    if (!url && EqualsNoCase(item.name, "url")) {
      url = true;
      b.url = item.value;
    } else if (!id && EqualsNoCase(item.name, "blogid")) {
      id = true;
      b.blogid = item.value;
    } else if (!name && EqualsNoCase(item.name, "blogname")) {
      name = true;
      b.blogname = item.value;
    }
  }
  return b;
}

// The blog with the longest url found inside the address: a blog at the
// site's root is also "inside" the address of a blog below it. An empty url
// would be found in every address and is never taken.
BlogEntry SelectBlogByUrl(const std::vector<BlogEntry>& blogs, const std::string& address) {
  std::string where = LowerCase(address);
  const BlogEntry* best = nullptr;
  for (const BlogEntry& b : blogs) {
    if (b.url.empty() || where.find(LowerCase(b.url)) == std::string::npos) continue;
    if (!best || b.url.size() > best->url.size()) best = &b;
  }
  return best ? *best : BlogEntry{};
}

}  // namespace

void Ttistory::PostLocked(const std::string& url, const std::string& request) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    http_.Clear();
    http_.Reset();
    http_.Document = request;
    http_.MimeType = "text/xml";
    http_.HTTPMethod("POST", url);
    if (http_.ResultCode == 200 || http_.Sock->Aborted()) break;
  }
  response_ = http_.Document;
}

std::string Ttistory::PostRequest(const std::string& request) {
  std::string url = ApiUrl();
  std::lock_guard lock(requestMutex_);
  http_.Sock->ResetAbort();
  PostLocked(url, request);
  return response_;
}

void Ttistory::AbortRequest() { http_.Abort(); }

std::string Ttistory::FaultText() {
  std::lock_guard lock(requestMutex_);
  return xml_.FaultText();
}

void Ttistory::GetUsersBlogs(MessageTarget* window, std::string& error) {
  ForgetAdminLogin();
  {
    std::lock_guard lock(fieldsMutex_);
    blogurl_.clear();
    blogid_.clear();
    blogname_.clear();
  }
  TtistoryAccount a = Account();
  FindUsersBlog(a, window, error);
  std::lock_guard lock(fieldsMutex_);
  blogurl_ = a.blogurl;
  blogid_ = a.blogid;
  blogname_ = a.blogname;
}

void Ttistory::FindUsersBlog(TtistoryAccount& account, MessageTarget* window, std::string& error) {
  error.clear();
  account.blogurl.clear();
  account.blogid.clear();
  account.blogname.clear();

  std::vector<BlogEntry> blogs;
  std::vector<std::string> urls;  // every url of the reply, in reply order
  BlogEntry found;
  {
    std::lock_guard lock(requestMutex_);
    http_.Sock->ResetAbort();
    xml_.BeginRequest("blogger.getUsersBlogs");
    xml_.AddParam(kBloggerAppKey, kXmlString);
    xml_.AddParam(account.userid, kXmlString);
    xml_.AddParam(account.password, kXmlString);
    xml_.EndRequest();
    PostLocked(account.apiurl, xml_.Request());
    xml_.ParseResponse(response_, Txmlrpc::kStructMode);
    if (xml_.Fault()) {
      error = xml_.FaultText();
      return;
    }
    const std::vector<Txmlrpc::Group>& groups = xml_.Groups();
    if (groups.size() == 1) {
      found = BlogEntry{xml_.GetValue("url"), xml_.GetValue("blogid"), xml_.GetValue("blogname")};
    } else if (groups.size() > 1) {
      for (const Txmlrpc::Group& g : groups) {
        blogs.push_back(BlogOf(g));
        for (const Txmlrecv& item : g)
          if (EqualsNoCase(item.name, "url")) urls.push_back(item.value);
      }
      found = SelectBlogByUrl(blogs, account.apiurl);
    }
  }

  if (found.blogid.empty() && urls.size() > 1) {
    // Asked without the request lock held: the user takes their time, and
    // may cancel, which aborts through AbortRequest.
    LResult choice = window ? window->send(kMsgChooseBlog, reinterpret_cast<WParam>(&urls), 0, -1) : -1;
    if (choice < 0 || choice >= static_cast<LResult>(urls.size())) return;  // no choice: nothing to report
    found = SelectBlogByUrl(blogs, urls[static_cast<size_t>(choice)]);
  }
  account.blogurl = found.url;
  account.blogid = found.blogid;
  account.blogname = found.blogname;
  if (found.blogid.empty()) error = kNoBlogIdText;
}

void Ttistory::LoadCategories(std::string& error) {
  error.clear();
  {
    std::lock_guard lock(fieldsMutex_);
    categories_.clear();
  }
  const TtistoryAccount a = Account();

  std::vector<Tcategory> list;
  {
    std::lock_guard lock(requestMutex_);
    http_.Sock->ResetAbort();
    xml_.BeginRequest("mt.getCategoryList");
    xml_.AddParam(a.blogid, kXmlString);
    xml_.AddParam(a.userid, kXmlString);
    xml_.AddParam(a.password, kXmlString);
    xml_.EndRequest();
    PostLocked(a.apiurl, xml_.Request());
    xml_.ParseResponse(response_, Txmlrpc::kStructMode);
    if (xml_.Fault()) {
      error = xml_.FaultText();
      return;
    }
    list.push_back(Tcategory{a.blogname, "0"});
    for (const Txmlrpc::Group& g : xml_.Groups()) {
      const Txmlrecv* name = nullptr;
      const Txmlrecv* id = nullptr;
      for (const Txmlrecv& item : g) {
        if (!name && EqualsNoCase(item.name, "categoryName")) name = &item;
        if (!id && EqualsNoCase(item.name, "categoryId")) id = &item;
      }
      // Without an id a category cannot hold files.
      if (name && id && !id->value.empty()) list.push_back(Tcategory{name->value, id->value});
    }
  }
  std::lock_guard lock(fieldsMutex_);
  categories_ = std::move(list);
}

}  // namespace mirvanel
