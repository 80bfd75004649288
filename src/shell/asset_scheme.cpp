/*
 * Answers the page's requests on the custom scheme from the embedded assets. Registration hands
 * the table to WebKit as user data; for each request `serve` resolves the path, decompresses the
 * asset and replies with its content type and the security policy. A path that is not in the table
 * still gets status 200, with the index page.
 */
#include "shell/asset_scheme.hpp"

#include <string>

#include "shell/content_security_policy.hpp"
#include "shell/startup_trace.hpp"

namespace marovent::shell {

namespace {

std::string content_type_header(const EmbeddedAsset& asset) {
  std::string type(asset.content_type);
  if (type.starts_with("text/") || type == "application/json") type += "; charset=utf-8";
  return type;
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& assets = *static_cast<const AssetTable*>(user_data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  trace_request(path ? path : "/");
  const EmbeddedAsset& asset = assets.resolve(path ? path : "/");
  // WebKit does not decode Brotli on custom-scheme responses, so the handler does.
  auto body = decompress(asset);
  if (!body) {
    // The request does not take over the error, so it is freed here.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, body.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Moved to the heap so that the bytes can point into it without a copy. WebKit may read the
  // stream after this function returns; the callback deletes the string when the last reference to
  // the bytes goes.
  auto* text = new std::string(std::move(*body));
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, content_type_header(asset).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Gives up only this function's own references; the headers are not among them, since the
  // response owns them.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets) {
  // User data is an untyped mutable pointer, hence the cast; `serve` restores the const and only
  // reads.
  webkit_web_context_register_uri_scheme(context, kAssetScheme, serve,
                                         const_cast<AssetTable*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
}

}  // namespace marovent::shell
