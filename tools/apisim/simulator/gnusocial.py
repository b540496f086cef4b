# SPDX-License-Identifier: MIT
"""A GNU social 2.0 server: the original API under /api without the version segment, quirks
included."""

from urllib.parse import urlsplit

from .server import TEXT_TYPE
from .twitter import XML_DECL, XML_TYPE, TwitterFlavour, xml_escape


class GnuSocialFlavour(TwitterFlavour):
    NAME = "gnusocial"
    API_PATH = "/api"
    VERSION_SEGMENT = ""

    # What the server names as its version where a client asks what it speaks.
    SERVER_VERSION = "2.0.1"

    def answer(self, path, uri, query, entry):
        if path == self.API_PATH + "/statusnet/version.xml":
            return 200, XML_TYPE, (XML_DECL + "<version>%s</version>\n"
                                   % self.SERVER_VERSION).encode()
        return super().answer(path, uri, query, entry)

    def route(self, path):
        if path == self.rest_root() + "/account/verify_credentials.xml":
            return "account", None
        return super().route(path)

    def callback_refusal(self, callback):
        # OAuth 1.0a: checked before the signature, refused in plain text.
        parts = urlsplit(callback or "")
        if callback == "oob" or (parts.scheme and parts.netloc):
            return None
        return 400, TEXT_TYPE, b"You must provide a valid URL or 'oob' in oauth_callback."

    def access_token_body(self, token, secret):
        return "oauth_token=%s&oauth_token_secret=%s" % (token, secret)

    def status_text(self, status):
        if status["raw"]:
            return status["text"]
        flat = status["text"].replace("\t", " ").replace("\r", " ").replace("\n", " ")
        return xml_escape(flat)

    def extra_status_lines(self, status):
        # The server never declares this prefix; a reader has to cope with that.
        return ["  <statusnet:html>%s</statusnet:html>" % xml_escape(self.status_text(status))]

    def since_id(self, key, query):
        since = super().since_id(key, query)
        if key == "mentions" and since is not None and not self.store.holds_status(since):
            return None
        return since

    def list_timeline_document(self, key, query):
        # Pages by cursor only: since_id and count mean nothing here.
        return (XML_DECL + "<statuses_list>\n"
                + self.statuses_element(self.store.newest(key, 20))
                + "<next_cursor>0</next_cursor>\n<previous_cursor>0</previous_cursor>\n"
                + "</statuses_list>\n")

    def lists_answer(self, path, owner):
        # Broken on the real server for every owner.
        return 404, TEXT_TYPE, b"No such user."
