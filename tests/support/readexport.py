#!/usr/bin/python3
"""Reads an exported results file back with real parsers and prints what
they found as JSON, for the tests to compare with the records.

  readexport.py csv FILE            rows as lists of fields (Python's csv)
  readexport.py hl7 FILE            messages as lists of segments, each a
                                    list of fields unescaped (python-hl7)
  readexport.py fhir FILE SCHEMA    validates against the FHIR R4 JSON
                                    schema; prints the bundle
Exit status 1, with the parser's complaint, when the file does not parse
or validate.
"""
import csv
import io
import json
import sys


def read_csv(path):
    raw = open(path, "rb").read()
    if not raw.startswith(b"\xef\xbb\xbf"):
        sys.exit("no byte order mark")
    text = raw.decode("utf-8-sig")
    return {"rows": list(csv.reader(io.StringIO(text, newline=""), strict=True)),
            "crlf": "\n" not in text.replace("\r\n", "")}


def read_hl7(path):
    import hl7
    raw = open(path, "rb").read()
    if b"\n" in raw:
        sys.exit("a line feed in the messages")
    batch = hl7.parse_batch(raw.decode("utf-8"))
    messages = []
    for message in batch:
        segments = []
        for segment in message:
            name = str(segment[0])
            fields = [name]
            for index in range(1, len(segment)):
                if name == "MSH" and index <= 2:
                    fields.append(str(segment[index]))
                    continue
                field = segment[index]
                # Components and subcomponents as nested lists of texts.
                fields.append(unpack(message, field))
            segments.append(fields)
        messages.append(segments)
    return messages


def unpack(message, value):
    import hl7
    if isinstance(value, (hl7.Field, hl7.Repetition, hl7.Component)) and len(value) > 1:
        return [unpack(message, part) for part in value]
    if isinstance(value, (hl7.Field, hl7.Repetition, hl7.Component)) and len(value) == 1:
        return unpack(message, value[0])
    return message.unescape(str(value))


def read_fhir(path, schema_path):
    import jsonschema
    bundle = json.load(open(path, encoding="utf-8"))
    schema = json.load(open(schema_path, encoding="utf-8"))
    validator_class = jsonschema.validators.validator_for(schema)
    errors = sorted(validator_class(schema).iter_errors(bundle), key=lambda e: list(e.path))
    if errors:
        sys.exit("\n".join("%s: %s" % ("/".join(map(str, e.path)), e.message[:300]) for e in errors[:20]))
    return bundle


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "csv":
        result = read_csv(path)
    elif kind == "hl7":
        result = read_hl7(path)
    else:
        result = read_fhir(path, sys.argv[3])
    sys.stdout.write(json.dumps(result, ensure_ascii=True))


main()
