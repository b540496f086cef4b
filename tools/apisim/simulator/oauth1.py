# SPDX-License-Identifier: MIT
"""OAuth 1.0 as the XML flavours check it: HMAC-SHA1, parameters in the query string only, and
the request tokens that a PIN turns into an access token."""

import secrets

from oauthlib.oauth1 import RequestValidator
from oauthlib.oauth1.rfc5849 import errors as oauth_errors
from oauthlib.oauth1.rfc5849.endpoints.base import BaseEndpoint

from .data import ACCOUNT

TIMESTAMP_WINDOW = 300
ALNUM = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


class OAuthFailure(Exception):
    pass


class PinRefused(Exception):
    pass


def random_string(length, alphabet=ALNUM):
    return "".join(secrets.choice(alphabet) for _ in range(length))


class Validator(RequestValidator):
    """Accepts what liboauth produces: nonces of 15 to 31 characters, keys of any sane length."""

    def __init__(self, store):
        super().__init__()
        self.store = store

    allowed_signature_methods = ("HMAC-SHA1",)
    enforce_ssl = False
    timestamp_lifetime = TIMESTAMP_WINDOW
    client_key_length = (1, 128)
    nonce_length = (1, 128)
    safe_characters = set(ALNUM + "_-.~")

    def get_client_secret(self, client_key, request):
        return self.store.consumer_secret

    def get_request_token_secret(self, client_key, token, request):
        entry = self.store.request_tokens.get(token)
        return entry["secret"] if entry else "dummy"

    def get_access_token_secret(self, client_key, token, request):
        entry = self.store.access_tokens.get(token)
        return entry["secret"] if entry else "dummy"


class Verifier(BaseEndpoint):
    def __init__(self, store):
        super().__init__(Validator(store))
        self.store = store

    def verify(self, uri, token_kind):
        """Checks one GET request; token_kind is None, "request" or "access". Returns the
        oauthlib request or raises OAuthFailure."""
        try:
            # Only the query string counts: a request signed in a header is refused.
            request = self._create_request(uri, "GET", "", {})
            self._check_transport_security(request)
            self._check_mandatory_parameters(request)
        except ValueError:
            # oauthlib refuses a query that is not cleanly percent-encoded.
            raise OAuthFailure("Could not authenticate with OAuth.")
        except oauth_errors.OAuth1Error as error:
            text = error.description or str(error)
            if "Timestamp given is invalid" in text:
                raise OAuthFailure("Timestamp out of bounds")
            raise OAuthFailure("Could not authenticate with OAuth.")
        store = self.store
        if request.client_key != store.consumer_key:
            raise OAuthFailure("Invalid consumer key")
        token = request.resource_owner_key
        if token_kind is None:
            if token:
                raise OAuthFailure("Could not authenticate with OAuth.")
        else:
            table = store.request_tokens if token_kind == "request" else store.access_tokens
            if not token or token not in table:
                raise OAuthFailure("Invalid / expired Token")
        if not self._check_signature(request, is_token_request=(token_kind == "request")):
            raise OAuthFailure("Incorrect signature")
        if not store.remember_nonce(request.nonce, 2 * TIMESTAMP_WINDOW):
            raise OAuthFailure("Nonce has already been used")
        return request


def issue_request_token(store):
    """A new request token with its secret and PIN; the PIN goes to the console."""
    token = random_string(40)
    secret = random_string(40)
    pin = "%07d" % secrets.randbelow(10 ** 7)
    with store.lock:
        store.request_tokens[token] = {"secret": secret, "pin": pin, "used": False}
        store.last_request_token = token
    store.say("PIN for request token %s: %s" % (token, pin))
    return token, secret


def exchange_pin(store, token, verifier):
    """The access token pair the PIN buys, once per request token; raises PinRefused with the
    text to answer and the reason to log."""
    with store.lock:
        request = store.request_tokens.get(token)
        if request is None or request["used"]:
            raise PinRefused("Invalid / expired Token", "request token already used")
        if verifier != request["pin"]:
            raise PinRefused("Invalid oauth_verifier parameter", "wrong PIN")
        request["used"] = True
        access = ACCOUNT["id"] + "-" + random_string(40)
        secret = random_string(40)
        store.access_tokens[access] = {"secret": secret}
    return access, secret
