#!/usr/bin/env python3
"""The local insurer of the tests: the LPS web service over HTTPS and the health PKI's publication server
over plain HTTP, on 127.0.0.1 with ports of the system's choosing. See sim/README.md.

    insurer.py --pki DIR --card-ca FILE --record FILE --services FILE [--answers DIR]

Prints one JSON line with the port of each server once all listen, then serves until it is stopped.
Python's standard library only; the signature checks run xmlsec1.
"""

import argparse
import warnings
import base64
import datetime
import gzip
import http.server
import json
import os
import re
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET
import zlib

SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
ADDRESSING = "http://www.w3.org/2005/08/addressing"
WSSE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
SAML = "urn:oasis:names:tc:SAML:2.0:assertion"
DSIG = "http://www.w3.org/2000/09/xmldsig#"

# The answer file of each WS-Addressing action (under the answers folder, without ".xml"), read at start-up
# from the list the build writes from the plug-in's teleservice table (--services).
ACTIONS = {}

ISSUE_INSTANT_TOLERANCE = datetime.timedelta(minutes=5)

# The two publication paths of the PKI, and what each scenario (the first path segment) serves there.
PRODUCTION = "/AC/Chaine_de_certification-IGC-Sante.p7b"
TEST = "/AC_TEST/Chaine_de_certification-IGC-Sante-TEST.p7b"
PKI_SCENARIOS = {
    "valid": {PRODUCTION: "production.p7b", TEST: "test.p7b"},
    "expired": {PRODUCTION: "expired.p7b", TEST: "expired.p7b"},
    "errorpage": {PRODUCTION: None, TEST: None},
    "oneerror": {PRODUCTION: "production.p7b", TEST: None},
    "unknownroot": {PRODUCTION: "unknown.p7b", TEST: "unknown.p7b"},
    "oneunknown": {PRODUCTION: "production.p7b", TEST: "unknown.p7b"},
}
ERROR_PAGE = b"<html><head><title>404 Not Found</title></head><body>Not Found</body></html>\n"

# Misbehaving publication servers, on both paths: chains made at request time from the test PKI's
# certificates, or no chain at all.
PKI_MISBEHAVIOURS = {
    # the production chain 40 times over, then the test chain
    "duplicated": lambda pki: p7b(40 * (pem_ders(pki, "root.pem") + pem_ders(pki, "intermediate.pem"))
                                  + pem_ders(pki, "test-root.pem") + pem_ders(pki, "test-intermediate.pem")),
    # the production chain and the insurer's own server certificate, which is no authority
    "withleaf": lambda pki: p7b(pem_ders(pki, "root.pem") + pem_ders(pki, "intermediate.pem")
                                + pem_ders(pki, "server.pem")),
    # the insurer's own server certificate alone, and a bundle of no certificate at all: no authority
    "serveralone": lambda pki: p7b(pem_ders(pki, "server.pem")),
    "nocertificate": lambda pki: p7b([]),
    # the production chain over and over, 2 MiB and more
    "oversized": lambda pki: p7b(1400 * (pem_ders(pki, "root.pem") + pem_ders(pki, "intermediate.pem"))),
}
# "endless": a chunked body without end; "silent": the request read, then nothing for a minute.

# A page a proxy or a server shows in place of the insurer's answer.
HTML_PAGE = b"<html><head><title>Acc\xc3\xa8s refus\xc3\xa9</title></head><body>Page du proxy</body></html>\n"


def encoded(answer, encoding):
    """The answer in the content coding the option names, and the coding its header announces."""
    if encoding == "gzip":
        return gzip.compress(answer, compresslevel=6), "gzip"
    if encoding == "corrupt-gzip":
        return answer, "gzip"
    if encoding == "cut-gzip":
        compressed = gzip.compress(answer, compresslevel=6)
        return compressed[:len(compressed) // 2], "gzip"
    if encoding == "deflate":
        return zlib.compress(answer), "deflate"
    if encoding == "raw-deflate":
        compressor = zlib.compressobj(6, zlib.DEFLATED, -15)
        return compressor.compress(answer) + compressor.flush(), "deflate"
    if encoding == "cut-deflate":
        compressed = zlib.compress(answer)
        return compressed[:len(compressed) // 2], "deflate"
    return answer, None


def big_headers(options):
    """Headers past what a client takes: one line of "header_line" bytes, or "header_count" lines of 1000."""
    headers = []
    if "header_line" in options:
        headers.append(("X-Long", "a" * int(options["header_line"])))
    for n in range(int(options.get("header_count", "0"))):
        headers.append((f"X-Header-{n}", "b" * 1000))
    return headers


# What a client gets instead of a TLS handshake on the "garbage" server (OpenSSL: wrong version number).
GARBAGE = b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"


def der(tag, content):
    """One DER element."""
    size = len(content)
    if size < 0x80:
        length = bytes([size])
    else:
        digits = size.to_bytes((size.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(digits)]) + digits
    return bytes([tag]) + length + content


def p7b(certificates):
    """A PEM PKCS#7 bundle of DER certificates, as "openssl crl2pkcs7 -nocrl" writes one."""
    signed_data_oid = der(0x06, bytes.fromhex("2a864886f70d010702"))
    data_oid = der(0x06, bytes.fromhex("2a864886f70d010701"))
    signed = der(0x30, der(0x02, b"\x01") + der(0x31, b"") + der(0x30, data_oid)
                 + der(0xA0, b"".join(certificates)) + der(0x31, b""))
    encoded = base64.b64encode(der(0x30, signed_data_oid + der(0xA0, signed))).decode("ascii")
    lines = [encoded[i:i + 64] for i in range(0, len(encoded), 64)]
    return ("-----BEGIN PKCS7-----\n" + "\n".join(lines) + "\n-----END PKCS7-----\n").encode("ascii")


def pem_ders(pki, name):
    """The DER certificates of a PEM file of the test PKI."""
    with open(os.path.join(pki, name), encoding="ascii") as pem:
        blocks = re.findall(r"-----BEGIN CERTIFICATE-----(.*?)-----END CERTIFICATE-----", pem.read(), re.S)
    return [base64.b64decode("".join(block.split())) for block in blocks]


class Rejected(Exception):
    """A request the insurer refuses, answered as a SOAP fault."""

    def __init__(self, subcode, reason):
        super().__init__(reason)
        self.subcode = subcode
        self.reason = reason


def soap_fault(subcode, reason):
    # The prefixes of the insurer's answers: soap:Envelope, env:Body, S:Fault.
    return (
        '<?xml version="1.0" encoding="UTF-8"?>'
        f'<soap:Envelope xmlns:soap="{SOAP12}" xmlns:env="{SOAP12}" xmlns:S="{SOAP12}">'
        "<env:Body><S:Fault>"
        f"<S:Code><S:Value>S:Sender</S:Value><S:Subcode><S:Value>{subcode}</S:Value></S:Subcode></S:Code>"
        f'<S:Reason><S:Text xml:lang="fr">{reason}</S:Text></S:Reason>'
        "</S:Fault></env:Body></soap:Envelope>"
    ).encode("utf-8")


class Recorder:
    """Appends one JSON line per request received to the record file."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def record(self, entry):
        with self.lock, open(self.path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry, ensure_ascii=False) + "\n")


class Checker:
    """Checks a request as the insurer would: SOAP 1.2, a known action, the CPS assertion signed by a
    certificate under the card's CA, and issued within five minutes."""

    def __init__(self, card_ca):
        self.card_ca = card_ca

    def check(self, content_type, body):
        media_type = content_type.split(";")[0].strip().lower()
        if media_type != "application/soap+xml":
            raise Rejected("wsa:InvalidMessageInformationHeader", f"Type de contenu non SOAP 1.2 : {content_type}")
        try:
            envelope = ET.fromstring(body)
        except ET.ParseError as error:
            raise Rejected("env:Sender", f"XML mal formé : {error}")
        if envelope.tag != f"{{{SOAP12}}}Envelope":
            raise Rejected("env:VersionMismatch", "Enveloppe SOAP 1.2 attendue")
        action = envelope.findtext(f"{{{SOAP12}}}Header/{{{ADDRESSING}}}Action")
        if action not in ACTIONS:
            raise Rejected("wsa:ActionNotSupported", f"Action inconnue : {action}")
        assertion = envelope.find(f"{{{SOAP12}}}Header/{{{WSSE}}}Security/{{{SAML}}}Assertion")
        if assertion is None:
            raise Rejected("wsse:InvalidSecurity", "Assertion CPS absente")
        self.check_issue_instant(assertion.get("IssueInstant", ""))
        self.check_signature(assertion, body)
        return action

    @staticmethod
    def check_issue_instant(text):
        try:
            issued = datetime.datetime.strptime(re.sub(r"\.\d+", "", text), "%Y-%m-%dT%H:%M:%SZ")
        except ValueError:
            raise Rejected("wsse:InvalidSecurityToken", f"IssueInstant illisible : {text}")
        now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
        if abs(now - issued) > ISSUE_INSTANT_TOLERANCE:
            raise Rejected("wsse:MessageExpired", f"IssueInstant hors délai : {text}")

    def check_signature(self, assertion, body):
        signature = assertion.find(f"{{{DSIG}}}Signature")
        if signature is None:
            raise Rejected("wsse:InvalidSecurity", "Assertion CPS non signée")
        reference = signature.find(f"{{{DSIG}}}SignedInfo/{{{DSIG}}}Reference")
        if reference is None or reference.get("URI") != "#" + assertion.get("ID", ""):
            raise Rejected("wsse:InvalidSecurity", "La signature ne couvre pas l'assertion CPS")
        # xmlsec1 checks the first signature of the envelope, which is the CPS assertion's (the Vitale
        # assertion comes after it), with the certificate of its KeyInfo chained up to the card's CA.
        with tempfile.NamedTemporaryFile(suffix=".xml") as envelope:
            envelope.write(body)
            envelope.flush()
            result = subprocess.run(
                ["xmlsec1", "--verify", "--trusted-pem", self.card_ca,
                 "--id-attr:ID", f"{SAML}:Assertion", envelope.name],
                capture_output=True, text=True)
        if result.returncode != 0:
            raise Rejected("wsse:FailedCheck", "Signature de l'assertion CPS invalide")


class Answers:
    """The answer files, by name (a path under the folder, without ".xml")."""

    NAME = re.compile(r"^[a-z0-9_]+(/[a-z0-9_]+)*$")

    def __init__(self, folder):
        self.folder = folder

    def read(self, name):
        if not self.NAME.match(name):
            raise Rejected("env:Sender", f"Réponse inconnue : {name}")
        path = os.path.join(self.folder, name + ".xml")
        if not os.path.isfile(path):
            raise Rejected("env:Sender", f"Réponse inconnue : {name}")
        with open(path, "rb") as answer:
            return answer.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # curl sends its chunked POST after "100 Continue"
    server_version = "KavoTestInsurer/1.0"

    def date_time_string(self, timestamp=None):
        # "date_offset=SECONDS" in the query skews the Date header, for clients that compare their clock.
        if timestamp is None:
            query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))
            timestamp = time.time() + float(query.get("date_offset", "0"))
        return super().date_time_string(timestamp)

    def log_message(self, format, *args):
        sys.stderr.write(f"{self.server.kind} {self.address_string()} {format % args}\n")

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    while self.rfile.readline().strip():
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def send(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            self.wfile.write(body)
        except OSError:
            pass  # a client that refuses a body too large leaves before its end

    def send_endless(self, status, headers):
        """A chunked body that never ends, until the client leaves (or 256 MiB went)."""
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        chunk = b"<!-- " + b"x" * 65526 + b" -->"
        framed = b"%x\r\n" % len(chunk) + chunk + b"\r\n"
        self.close_connection = True
        try:
            for _ in range(4096):
                self.wfile.write(framed)
        except OSError:
            pass

    def send_misbehaving(self, status, body, headers, options):
        """The answer as the options spoil it: "close_after" or "stall_after" bytes then the connection
        closed or silent, "transfer=chunked" in chunks of 1 KiB (cut ones lack the last chunk)."""
        chunked = options.get("transfer") == "chunked"
        stop = options.get("close_after", options.get("stall_after"))
        stop = len(body) if stop is None else int(stop)
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        sent = body[:stop]
        try:
            if chunked:
                for start in range(0, len(sent), 1024):
                    piece = sent[start:start + 1024]
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                if stop >= len(body):
                    self.wfile.write(b"0\r\n\r\n")
            else:
                self.wfile.write(sent)
            self.wfile.flush()
            if "stall_after" in options:
                time.sleep(30)
        except OSError:
            pass

    def record(self, body):
        self.server.recorder.record({
            "server": self.server.kind,
            "method": self.command,
            "path": self.path,
            "headers": dict(self.headers.items()),
            "body": body.decode("utf-8", "replace"),
        })

    def do_GET(self):
        self.record(b"")
        if self.server.kind != "pki":
            return self.send(405, b"")
        parts = urllib.parse.urlsplit(self.path).path.split("/")
        name = parts[1] if len(parts) > 1 else ""
        if name == "endless":
            return self.send_endless(200, [("Content-Type", "application/x-pkcs7-certificates")])
        if name == "silent":
            time.sleep(60)
            self.close_connection = True
            return None
        if name in PKI_MISBEHAVIOURS:
            body = PKI_MISBEHAVIOURS[name](self.server.pki)
            return self.send(200, body, [("Content-Type", "application/x-pkcs7-certificates")])
        scenario = PKI_SCENARIOS.get(name)
        path = "/" + "/".join(parts[-2:])
        if scenario is None or path not in scenario or scenario[path] is None:
            return self.send(404, ERROR_PAGE, [("Content-Type", "text/html")])
        with open(os.path.join(self.server.pki, scenario[path]), "rb") as bundle:
            self.send(200, bundle.read(), [("Content-Type", "application/x-pkcs7-certificates")])

    def do_POST(self):
        body = self.read_body()
        self.record(body)
        url = urllib.parse.urlsplit(self.path)
        options = dict(urllib.parse.parse_qsl(url.query))
        if self.server.kind == "pki" or url.path != "/lps":
            return self.send(404, b"")
        time.sleep(float(options.get("delay", "0")))
        try:
            action = self.server.checker.check(self.headers.get("Content-Type", ""), body)
            answer = self.server.answers.read(options.get("answer", ACTIONS[action]))
            status = int(options.get("status", "200"))
        except Rejected as rejected:
            answer, status = soap_fault(rejected.subcode, rejected.reason), 500
        if options.get("body") == "empty":
            answer = b""
        if options.get("body") == "html":
            answer = HTML_PAGE
        if "pad" in options:
            # A comment after the root element keeps the document whole and the answer the same.
            missing = int(options["pad"]) - len(answer) - len(b"<!--  -->")
            answer += b"<!-- " + b"x" * max(missing, 0) + b" -->"
        if "cut" in options:
            answer = answer[:int(options["cut"])]
        headers = [("Content-Type", "application/soap+xml; charset=utf-8")]
        headers += big_headers(options)
        answer, coding = encoded(answer, options.get("encoding"))
        if coding:
            headers.append(("Content-Encoding", coding))
        if options.get("body") == "endless":
            return self.send_endless(status, headers)
        if any(name in options for name in ("close_after", "stall_after", "transfer")):
            return self.send_misbehaving(status, answer, headers, options)
        self.send(status, answer, headers)


class StrictHttp10Handler(Handler):
    """A strict HTTP/1.0 server: it answers in HTTP/1.0, knows neither chunks nor "Expect", and refuses a
    request body without its length with 411, as such servers do."""

    protocol_version = "HTTP/1.0"

    def do_POST(self):
        if "Content-Length" not in self.headers or "Transfer-Encoding" in self.headers:
            self.record(b"")
            return self.send(411, b"<html><body><h1>411 Length Required</h1></body></html>\n",
                             [("Content-Type", "text/html")])
        return super().do_POST()


class Server(http.server.ThreadingHTTPServer):
    """One listening socket. TLS handshakes run in the request's own thread, so that a client that never
    completes one holds up no other."""

    daemon_threads = True

    def __init__(self, kind, context, shared, wrap=None, handler=Handler):
        super().__init__(("127.0.0.1", 0), handler)
        self.kind = kind
        self.context = context
        self.wrap = wrap
        self.__dict__.update(shared)

    def finish_request(self, request, client_address):
        if self.wrap:
            request = self.wrap(request)
            if request is None:
                return
        elif self.context:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError) as error:
                sys.stderr.write(f"{self.kind} handshake failed: {error}\n")
                return
        super().finish_request(request, client_address)


def garbage(request):
    try:
        request.sendall(GARBAGE)
        request.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    return None


def reset(request):
    """Resets the connection at once (RST), as a middlebox that drops it does."""
    try:
        request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        request.close()
    except OSError:
        pass
    return None


class Flaky:
    """Every other connection gets garbage instead of a handshake: the first one, the third..."""

    def __init__(self, context):
        self.context = context
        self.count = 0
        self.lock = threading.Lock()

    def __call__(self, request):
        with self.lock:
            self.count += 1
            odd = self.count % 2 == 1
        if odd:
            return garbage(request)
        try:
            return self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return None


def tls_context(pki, name, client_ca=None, lax=False, only_tls11=False):
    """A server context; "lax" lets it serve what a TLS client at OpenSSL's security level 2 must refuse (a
    1024-bit key, a SHA-1 signature, TLS 1.1)."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if lax or only_tls11:
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
    if only_tls11:
        context.minimum_version = ssl.TLSVersion.TLSv1_1
        context.maximum_version = ssl.TLSVersion.TLSv1_1
    context.load_cert_chain(os.path.join(pki, f"{name}-chain.pem"), os.path.join(pki, f"{name}.key"))
    if client_ca:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(os.path.join(pki, client_ca))
    return context


def main():
    # TLS 1.1 is what the "tls11" server exists to offer.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pki", required=True, help="folder made by make-test-pki")
    parser.add_argument("--card-ca", required=True, help="CA of the test CPS card (PEM)")
    parser.add_argument("--record", required=True, help="file that receives one JSON line per request")
    parser.add_argument("--services", required=True, help="the services' list the build writes (services.json)")
    parser.add_argument("--answers", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "answers"))
    arguments = parser.parse_args()
    with open(arguments.services, encoding="utf-8") as services:
        ACTIONS.update({service["action"]: service["answer"] for service in json.load(services)["services"]})

    shared = {
        "pki": arguments.pki,
        "recorder": Recorder(arguments.record),
        "checker": Checker(arguments.card_ca),
        "answers": Answers(arguments.answers),
    }
    server_context = tls_context(arguments.pki, "server")
    servers = [
        Server("insurer", server_context, shared),
        Server("mutual", tls_context(arguments.pki, "server", client_ca="client-ca.pem"), shared),
        Server("wrong_name", tls_context(arguments.pki, "wrong-name"), shared),
        Server("untrusted", tls_context(arguments.pki, "untrusted-server"), shared),
        Server("expired", tls_context(arguments.pki, "expired-server"), shared),
        Server("weak_key", tls_context(arguments.pki, "weak-server", lax=True), shared),
        Server("sha1", tls_context(arguments.pki, "sha1-server", lax=True), shared),
        Server("tls11", tls_context(arguments.pki, "server", only_tls11=True), shared),
        Server("http10", server_context, shared, handler=StrictHttp10Handler),
        Server("garbage", None, shared, wrap=garbage),
        Server("reset", None, shared, wrap=reset),
        Server("flaky", None, shared, wrap=Flaky(server_context)),
        Server("pki", None, shared),
    ]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({server.kind: server.server_address[1] for server in servers}), flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
