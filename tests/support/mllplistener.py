#!/usr/bin/python3
"""A laboratory information system's listener for the tests: python-hl7's
asyncio MLLP server, answering each ORU message as the mode file says.

  mllplistener.py PORT_FILE LOG MODE_FILE [PORT]

Listens on 127.0.0.1 (PORT, else one the system gives), writes the port to
PORT_FILE, and appends one JSON line per message received to LOG:
control_id, applied (false for a control ID taken before, so a message
sent again is never applied twice), answer, accession (OBR-2), identity
(OBR-3), report (OBR-25), statuses (each OBX-11), organism (OBX-5 of the
first OBX). The mode file, read at each message: accept (AA, the
default), error (AE), reject (AR), close (take the message, close the
connection without answering), silent (take it, never answer), bare (AA without MSA-2, framed without the CR
after FS, as some listeners answer), garbled (take it, answer with a frame
that is not HL7), endless (take it, answer with 2.4 MB and no FS).
"""
import asyncio
import json
import os
import sys

import hl7
from hl7.mllp import start_hl7_server

port_file, log_path, mode_path = sys.argv[1:4]
port = int(sys.argv[4]) if len(sys.argv) > 4 else 0

applied = set()
if os.path.exists(log_path):
    for line in open(log_path, encoding="utf-8"):
        entry = json.loads(line)
        if entry["applied"]:
            applied.add(entry["control_id"])


def mode():
    try:
        return open(mode_path, encoding="utf-8").read().strip() or "accept"
    except OSError:
        return "accept"


def log(entry):
    with open(log_path, "a", encoding="utf-8") as out:
        out.write(json.dumps(entry) + "\n")


async def handle(reader, writer):
    try:
        while not writer.is_closing():
            message = await reader.readmessage()
            now = mode()
            control_id = str(message.segment("MSH")(10))
            obr = message.segment("OBR")
            obx = message.segments("OBX")
            entry = {"control_id": control_id, "applied": False, "answer": "",
                     "accession": str(obr(2)), "identity": str(obr(3)(1)(1)), "report": str(obr(25)),
                     "statuses": [str(segment(11)) for segment in obx],
                     "organism": [str(part) for part in obx[0](5)(1)]}
            if now in ("error", "reject"):
                entry["answer"] = "AE" if now == "error" else "AR"
                log(entry)
                writer.writemessage(message.create_ack(entry["answer"]))
                await writer.drain()
                continue
            entry["applied"] = control_id not in applied
            applied.add(control_id)
            if now == "close":
                log(entry)
                writer.close()
                return
            if now == "silent":
                log(entry)
                continue
            if now in ("garbled", "endless"):
                log(entry)
                writer.write(b"\x0bHTTP/1.1 400 Bad Request\x1c\r" if now == "garbled"
                             else b"\x0b" + b"MSH|" * (600 * 1024))
                await writer.drain()
                continue
            entry["answer"] = "AA"
            log(entry)
            if now == "bare":
                ack = str(message.create_ack("AA")).replace("MSA|AA|" + control_id, "MSA|AA|")
                writer.write(b"\x0b" + ack.encode("utf-8") + b"\x1c")
            else:
                writer.writemessage(message.create_ack("AA"))
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError):
        writer.close()


async def main():
    server = await start_hl7_server(handle, host="127.0.0.1", port=port)
    with open(port_file + ".part", "w") as out:
        out.write(str(server.sockets[0].getsockname()[1]))
    os.replace(port_file + ".part", port_file)
    async with server:
        await server.serve_forever()


asyncio.run(main())
