"""SMTP sink for the tests: accepts mail on 127.0.0.1 (ephemeral port, printed
as "PORT n"), requires AUTH with the given account and writes every message
into the output folder as mailN.eml with mailN.json (envelope and login)."""
import asyncio
import json
import os
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

OUT, USER, PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]
COUNT = [0]


class Handler:
    async def handle_DATA(self, server, session, envelope):
        COUNT[0] += 1
        base = os.path.join(OUT, "mail%d" % COUNT[0])
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        meta = {
            "from": envelope.mail_from,
            "rcpt": envelope.rcpt_tos,
            "auth": getattr(session, "flotar_auth", None),
        }
        with open(base + ".tmp", "w") as f:
            json.dump(meta, f)
        os.rename(base + ".tmp", base + ".json")
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword)
          and auth_data.login.decode() == USER
          and auth_data.password.decode() == PASSWORD)
    if ok:
        session.flotar_auth = [mechanism, USER]
    return AuthResult(success=ok, handled=False)


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(Handler(), authenticator=authenticator, auth_require_tls=False,
                     auth_required=True, hostname="sink.test"),
        "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
