#!/usr/bin/env python3
"""A plain TCP peer for the LAN tests: listens on 127.0.0.1, prints its port,
takes one connection, writes two newline-framed JSON values (the second split
over two writes), echoes back the first frame it receives wrapped as
{"echo": value}, then closes the connection and exits."""
import json
import socket
import sys
import time

server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(1)
print(server.getsockname()[1], flush=True)
server.settimeout(60)
conn, _ = server.accept()
conn.sendall(json.dumps({"from": "python", "tr": "çağ"}, ensure_ascii=False).encode() + b"\n[1,")
time.sleep(0.05)
conn.sendall(b"2]\n")
data = b""
conn.settimeout(30)
while b"\n" not in data:
    chunk = conn.recv(65536)
    if not chunk:
        sys.exit(1)
    data += chunk
frame = data.split(b"\n", 1)[0]
conn.sendall(json.dumps({"echo": json.loads(frame)}).encode() + b"\n")
time.sleep(0.05)
conn.close()
