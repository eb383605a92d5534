/*
 * Answers WebKit's requests for addresses under the program's own scheme. Each request enters at
 * serve(), which refuses what lies outside the origin, answers a document at once on the event
 * loop, and hands a picture to serve_media(), which reads it on a worker and answers later. Both
 * kinds end in finish_with(), so they carry the same set of headers, or in finish_not_found(). One
 * Served, made at registration, is shared by the requests and only read.
 */
#include "platform/gtk/interface_documents.h"

#include <gio/gio.h>

#include <string>

namespace vyn::gtk {
namespace {

// The media folders are held by value because the caller's may be the temporary default argument,
// gone once registration returns; the assets are only pointed to.
struct Served {
  const AssetSource* assets;
  shared::MediaFolders media;
};

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s",
                              webkit_uri_scheme_request_get_uri(request));
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish_with(WebKitURISchemeRequest* request, ServedDocument document) {
  const gsize size = document.bytes.size();
  // The bytes move to the heap because WebKit reads the stream after this function has returned.
  // GBytes points into the string without copying, and its free function deletes the string with
  // the last reference.
  auto* owned = new std::string(std::move(document.bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, document.mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", document.mime_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              document.content_security_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The response takes over the headers here, so they are not released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// A picture read on a worker of GIO's pool; the request is answered back
// on the event loop.
struct MediaRead {
  WebKitURISchemeRequest* request;
  shared::MediaFile file;
  // Stays empty when the read fails, which the completion callback answers as not found.
  std::optional<ServedDocument> document;
};

void serve_media(WebKitURISchemeRequest* request, shared::MediaFile file) {
  auto* read = new MediaRead{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), std::move(file), {}};
  // GTask runs this callback in the main context current at this call, so serve_media() must be
  // called on the event-loop thread.
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* read = static_cast<MediaRead*>(data);
        (void)g_task_propagate_boolean(G_TASK(result), nullptr);
        if (read->document) {
          finish_with(read->request, std::move(*read->document));
        } else {
          finish_not_found(read->request);
        }
        g_object_unref(read->request);
        delete read;
      },
      read);
  // No free function: the task data is the same object as the callback's, which deletes it.
  g_task_set_task_data(task, read, nullptr);
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* read = static_cast<MediaRead*>(data);
    // The worker touches only the file and the document, never the WebKit request.
    read->document = shared::read_media(read->file);
    g_task_return_boolean(task, TRUE);
  });
  g_object_unref(task);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* served = static_cast<const Served*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_interface_uri(uri)) return finish_not_found(request);
  const std::string path = shared::path_under_origin(uri, kOrigin).value_or("/");
  if (shared::is_media_path(path)) {
    std::optional<shared::MediaFile> file = shared::media_file(served->media, path);
    if (!file) return finish_not_found(request);
    return serve_media(request, std::move(*file));
  }
  std::optional<ServedDocument> document =
      serve_document(*served->assets, webkit_uri_scheme_request_get_path(request));
  if (!document) return finish_not_found(request);
  finish_with(request, std::move(*document));
}

}  // namespace

void serve_interface_documents(WebKitWebContext* context, const AssetSource& assets,
                               const shared::MediaFolders& media) {
  // WebKit deletes the Served through the last argument when it drops the handler.
  webkit_web_context_register_uri_scheme(context, kScheme, &serve, new Served{&assets, media},
                                         [](gpointer data) { delete static_cast<Served*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace vyn::gtk
