#include "platform/gtk/interface_documents.h"

#include <string>

namespace vyn::gtk {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer assets) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<ServedDocument> document;
  if (is_interface_uri(uri)) {
    document = serve_document(*static_cast<const AssetSource*>(assets),
                              webkit_uri_scheme_request_get_path(request));
  }
  if (!document) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = document->bytes.size();
  auto* owned = new std::string(std::move(document->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, document->mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", document->mime_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              document->content_security_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void serve_interface_documents(WebKitWebContext* context, const AssetSource& assets) {
  webkit_web_context_register_uri_scheme(context, kScheme, &serve,
                                         const_cast<AssetSource*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace vyn::gtk
