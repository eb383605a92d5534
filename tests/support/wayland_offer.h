// WaylandOffer: another program's copy on a Wayland compositor, made through
// the compositor's wlroots data-control protocol on a connection of its own:
// a set of MIME types with their contents, the way a password manager offers
// its text beside "x-kde-passwordManagerHint". It counts the requests for
// each type, so a test can tell what a reader asked for. It owns the
// clipboard until another program takes it.
//
// Threading: the test's main thread; requests are served while the GLib
// main loop turns.
#pragma once

#include <glib.h>

#include <map>
#include <memory>
#include <string>

namespace vyn::testing {

class WaylandOffer {
 public:
  // `contents`: MIME type -> bytes, offered in the map's order.
  explicit WaylandOffer(std::map<std::string, std::string> contents);
  ~WaylandOffer();
  WaylandOffer(const WaylandOffer&) = delete;
  WaylandOffer& operator=(const WaylandOffer&) = delete;

  // Whether the compositor offers the protocol and took the offer.
  bool offering() const;
  int requests(const std::string& type) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vyn::testing
