"""A throw-away certificate authority and one server certificate for all test
hosts, made with the openssl command-line tool."""
import collections
import os
import subprocess

Authority = collections.namedtuple("Authority", "cert key server_cert server_key")


def _openssl(*args, cwd):
    subprocess.run(("openssl",) + args, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make(directory, hosts):
    os.makedirs(directory, exist_ok=True)
    names = list(dict.fromkeys(list(hosts) + ["*.kivro.io", "*.example.test", "localhost"]))
    san = ",".join(["DNS:%s" % name for name in names] + ["IP:127.0.0.1"])
    with open(os.path.join(directory, "server.ext"), "w") as ext:
        ext.write("basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=%s\n" % san)
    ec = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes")
    _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem",
             "-days", "7", "-subj", "/CN=Kivro end-to-end test CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
    _openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr",
             "-subj", "/CN=%s" % hosts[0], cwd=directory)
    _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-days", "7", "-extfile", "server.ext",
             "-out", "server.pem", cwd=directory)
    return Authority(*(os.path.join(directory, name)
                       for name in ("ca.pem", "ca.key", "server.pem", "server.key")))


def issue(directory, authority, hosts):
    """Another server certificate from the same authority, for other names
    only: returns (cert, key)."""
    os.makedirs(directory, exist_ok=True)
    san = ",".join("DNS:%s" % name for name in hosts)
    with open(os.path.join(directory, "server.ext"), "w") as ext:
        ext.write("basicConstraints=critical,CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=%s\n" % san)
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=%s" % hosts[0], cwd=directory)
    _openssl("x509", "-req", "-in", "server.csr", "-CA", authority.cert, "-CAkey", authority.key,
             "-CAcreateserial", "-days", "7", "-extfile", "server.ext", "-out", "server.pem", cwd=directory)
    return os.path.join(directory, "server.pem"), os.path.join(directory, "server.key")
