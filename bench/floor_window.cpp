// Benchmark floor: the least a program of this shape can do. One GTK window holding one web
// view with the shell's own web settings, showing a one-line page served from our scheme.
// Its start-up and memory are what the program is measured against.
//
// Given a folder, it serves that folder's files instead (index.html at the root): the same
// window then shows the benchmark's bounds, such as the home view as a page without script.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>
#include <string_view>

#include "shell/startup_trace.hpp"
#include "shell/web_view_settings.hpp"

namespace {

constexpr const char* kPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Floor</title></head>"
    "<body style=\"background:#0A0A0B;color:#e4e4e7\"><p data-bench-content>Saved "
    "Connections</p></body></html>\n";

const char* content_type_of(std::string_view path) {
  struct Type {
    std::string_view suffix;
    const char* type;
  };
  static constexpr Type kTypes[] = {{".html", "text/html; charset=utf-8"},
                                    {".js", "text/javascript; charset=utf-8"},
                                    {".css", "text/css; charset=utf-8"},
                                    {".woff2", "font/woff2"}};
  for (const auto& [suffix, type] : kTypes)
    if (path.ends_with(suffix)) return type;
  return "application/octet-stream";
}

// Answered as the program's own scheme answers, with a status, so that fonts fetched with
// CORS load as they do there. Takes the stream.
void respond(WebKitURISchemeRequest* request, GInputStream* stream, gsize length,
             const char* content_type) {
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, content_type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The folder's file for the request's path; a path that climbs out of it is refused.
void serve_folder(WebKitURISchemeRequest* request, const char* folder) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  if (path.find("..") != std::string::npos) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_FILENAME, "bad path");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  marovent::shell::trace_request(path);
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  std::string file = std::string(folder) + path;
  if (!g_file_get_contents(file.c_str(), &contents, &length, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  respond(request,
          g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free),
          length, content_type_of(path));
}

void serve(WebKitURISchemeRequest* request, gpointer folder) {
  if (folder) return serve_folder(request, static_cast<const char*>(folder));
  marovent::shell::trace_request("/");
  respond(request, g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr),
          std::strlen(kPage), "text/html; charset=utf-8");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace marovent::shell;
  trace_milestone("process-start");
  tune_web_process_environment();
  gtk_init(&argc, &argv);
  trace_milestone("gtk-ready");

  WebKitWebContext* context = make_web_context();
  install_context_trace(context);
  const char* folder = argc > 1 ? argv[1] : nullptr;
  webkit_web_context_register_uri_scheme(context, "marovent", serve, const_cast<char*>(folder),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "marovent");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "marovent");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitSettings* settings = make_web_view_settings();
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  install_startup_trace(view, content);
  g_object_unref(content);
  GdkRGBA background{10 / 255.0, 10 / 255.0, 11 / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);
  trace_milestone("view-created");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  trace_milestone("window-shown");

  webkit_web_view_load_uri(view, "marovent://app/");
  gtk_main();
  g_object_unref(context);
  return 0;
}
