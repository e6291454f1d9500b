#!/usr/bin/env python3
# Writes the certificates the TLS tests serve, into this folder: a test authority, certificates it issued for
# 127.0.0.1 (valid, expired) and for another host, and a self-signed one, all over one key. Run again only to
# change them; the tests read the files as committed. Needs python3-cryptography.
import datetime
import ipaddress
import pathlib

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

here = pathlib.Path(__file__).resolve().parent
utc = datetime.timezone.utc
long_ago = datetime.datetime(2020, 1, 1, tzinfo=utc)
far_ahead = datetime.datetime(2120, 1, 1, tzinfo=utc)


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def write_key(path, key):
    path.write_bytes(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                       serialization.NoEncryption()))


def write_cert(path, cert):
    path.write_bytes(cert.public_bytes(serialization.Encoding.PEM))


def issue(subject, key, issuer, issuer_key, alt_names, not_before, not_after, ca=False):
    builder = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(key.public_key())
               .serial_number(x509.random_serial_number()).not_valid_before(not_before).not_valid_after(not_after)
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if alt_names:
        builder = builder.add_extension(x509.SubjectAlternativeName(alt_names), critical=False)
    if ca:
        builder = builder.add_extension(x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True,
                                                      content_commitment=False, key_encipherment=False,
                                                      data_encipherment=False, key_agreement=False,
                                                      encipher_only=False, decipher_only=False), critical=True)
    return builder.sign(issuer_key, hashes.SHA256())


ca_key = ec.generate_private_key(ec.SECP256R1())
server_key = ec.generate_private_key(ec.SECP256R1())
loopback = [x509.IPAddress(ipaddress.ip_address("127.0.0.1")), x509.DNSName("localhost")]
ca_name = name("Workbloom Test Authority")
ca = issue(ca_name, ca_key, ca_name, ca_key, [], long_ago, far_ahead, ca=True)

write_key(here / "server.key", server_key)
write_cert(here / "authority.pem", ca)
write_cert(here / "loopback.pem", issue(name("127.0.0.1"), server_key, ca_name, ca_key, loopback, long_ago, far_ahead))
write_cert(here / "expired.pem",
           issue(name("127.0.0.1"), server_key, ca_name, ca_key, loopback, long_ago,
                 datetime.datetime(2021, 1, 1, tzinfo=utc)))
write_cert(here / "other_host.pem",
           issue(name("other.example"), server_key, ca_name, ca_key, [x509.DNSName("other.example")], long_ago,
                 far_ahead))
write_cert(here / "self_signed.pem",
           issue(name("127.0.0.1"), server_key, name("127.0.0.1"), server_key, loopback, long_ago, far_ahead))
