#pragma once
// A request and its response as they pass between the game and its HTTP helper process
// (HttpClient.h): a line of JSON with everything but the body, then the body's bytes as they are.
// The bearer token goes through the pipe, never on a command line.
#include "engine/net/HttpClient.h"

#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string encodeRequest(const HttpRequest& request);
// nullopt for bytes that are not an encoded request.
std::optional<HttpRequest> decodeRequest(std::string_view bytes);

std::string encodeResponse(const HttpResponse& response);
std::optional<HttpResponse> decodeResponse(std::string_view bytes);

}  // namespace engine
