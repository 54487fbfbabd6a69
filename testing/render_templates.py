#!/usr/bin/env python3
"""Renders templates as Home Assistant's MQTT integration does for a received payload: Jinja2,
with the payload as `value` and, where it is JSON, parsed as `value_json`.

    render_templates.py IN OUT

IN holds a JSON list of {"template": ..., "payload": ...}; OUT gets the JSON list of the rendered
texts, in the same order.
"""
import json
import sys

import jinja2.sandbox


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    environment = jinja2.sandbox.ImmutableSandboxedEnvironment()
    rendered = []
    for case in cases:
        variables = {"value": case["payload"]}
        try:
            variables["value_json"] = json.loads(case["payload"])
        except ValueError:
            pass
        rendered.append(environment.from_string(case["template"]).render(variables))
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        json.dump(rendered, f)


main()
