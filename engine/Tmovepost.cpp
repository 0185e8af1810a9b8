/*
 * Builds an mt.setPostCategories request that makes the target category primary for the file's
 * index post, posts it, and returns the reply as an error text that is empty on success.
 */
#include "engine/Tmovepost.h"

namespace mirvanel {

std::string Tmovepost::Operate(const Tfilerec& file) {
  Txmlrpc& codec = Codec();
  codec.BeginRequest("mt.setPostCategories");
  codec.AddParam(file.postid, kXmlString);
  codec.AddParam(Account().userid, kXmlString);
  codec.AddParam(Account().password, kXmlString);
  codec.AddMember("isPrimary", "1", kXmlBoolean);
  codec.AddMember("categoryId", target_.id, kXmlString);
  codec.AddMember("categoryName", target_.name, kXmlString);
  codec.EndArrayStruct();
  codec.EndRequest();
  PostXmlRpc(codec.Request());
  return ReadBooleanReply();
}

}  // namespace mirvanel
