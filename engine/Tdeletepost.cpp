/*
 * Builds blogger.deletePost for one file's post id with the application key, the account login and
 * a true flag, posts it, and returns what ReadBooleanReply gives.
 */
#include "engine/Tdeletepost.h"

namespace mirvanel {

std::string Tdeletepost::Operate(const Tfilerec& file) {
  Txmlrpc& codec = Codec();
  codec.BeginRequest("blogger.deletePost");
  codec.AddParam(kBloggerAppKey, kXmlString);
  codec.AddParam(file.postid, kXmlString);
  codec.AddParam(Account().userid, kXmlString);
  codec.AddParam(Account().password, kXmlString);
  codec.AddParam("1", kXmlBoolean);
  codec.EndRequest();
  PostXmlRpc(codec.Request());
  return ReadBooleanReply();
}

}  // namespace mirvanel
