"""The include check on a small tree laid out as the build lays out its layers: folders of
sources, and include roots of links to them."""
import contextlib
import io
import os
import tempfile
import unittest

import check_includes

# Each layer's include root links to these folders, as lumacast_layer makes them.
LAYERS = {
    "framework": ["framework"],
    "config": ["framework", "config"],
    "src": ["framework", "config", "src"],
}
HEADERS = [
    "framework/values/result.hpp",
    "framework/calls/router.hpp",
    "config/identity.hpp",
    "config/app_context.hpp",
    "src/run.hpp",
]

# (including file, include line, what the check says of it: None when it is accepted)
CASES = [
    # Leaving the layer upward, however it is spelled.
    ("framework/page_address.cpp", '#include "../src/run.hpp"', "reaches src/run.hpp"),
    ("framework/page_address.cpp", '#include "framework/../src/run.hpp"', "reaches src/run.hpp"),
    ("framework/gtk/wm_focus.cpp", '#include "../../config/app_context.hpp"', "reaches config/app_context.hpp"),
    ("framework/result.hpp", '#include "../config/identity.hpp"', "reaches config/identity.hpp"),
    ("config/security_settings.cpp", '#include "../src/run.hpp"', "reaches src/run.hpp"),
    ("framework/values/url.cpp", '#include "../../src/run.hpp"', "reaches src/run.hpp"),
    # Up out of the include root itself, into the root of a higher layer.
    ("framework/page_address.cpp", '#include "../src/src/run.hpp"', "reaches src/run.hpp"),
    ("framework/page_address.cpp", "#include <../src/src/run.hpp>", "reaches src/run.hpp"),
    ("framework/page_address.cpp", '  #  include "../src/run.hpp" // spaced', "reaches src/run.hpp"),
    # Out of the source tree altogether.
    ("framework/page_address.cpp", '#include "../../outside.hpp"', "reaches "),
    # Within the layers, but not spelled from the source root.
    ("framework/calls/router.cpp", '#include "router.hpp"', 'is spelled "framework/calls/router.hpp"'),
    ("framework/calls/router.cpp", '#include "../values/result.hpp"', 'is spelled "framework/values/result.hpp"'),
    ("framework/page_address.cpp", '#include "values/result.hpp"', 'is spelled "framework/values/result.hpp"'),
    ("framework/page_address.cpp", '#include "framework/calls/../values/result.hpp"',
     'is spelled "framework/values/result.hpp"'),
    ("config/security_settings.cpp", '#include "../framework/values/result.hpp"',
     'is spelled "framework/values/result.hpp"'),
    ("config/security_settings.cpp", "#include <config/identity.hpp>", 'is spelled "config/identity.hpp"'),
    # The one spelling, within the layer and below it.
    ("framework/page_address.cpp", '#include "framework/values/result.hpp"', None),
    ("framework/gtk/wm_focus.cpp", '#include "framework/calls/router.hpp"', None),
    ("config/security_settings.cpp", '#include "config/identity.hpp"', None),
    ("config/security_settings.cpp", '#include "framework/calls/router.hpp"', None),
    ("src/run.cpp", '#include "config/app_context.hpp"', None),
    ("src/run.cpp", '#include "src/run.hpp"', None),
    # Not ours: headers that the include root does not hold.
    ("framework/page_address.cpp", "#include <nlohmann/json.hpp>", None),
    ("framework/page_address.cpp", '#include "gtk/gtk.h"', None),
    ("framework/page_address.cpp", "#include LUMACAST_PROBE_HEADER", None),
]


class IncludeCheckTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        top = os.path.realpath(self.tmp.name)
        self.source = os.path.join(top, "tree")
        with open(os.path.join(top, "outside.hpp"), "w"):
            pass
        for header in HEADERS:
            self.write(header, "#pragma once\n")
        self.roots = {}
        for layer, below in LAYERS.items():
            root = os.path.join(self.source, "build", "layers", layer)
            os.makedirs(root)
            for folder in below:
                os.symlink(os.path.join(self.source, folder), os.path.join(root, folder))
            self.roots[layer] = root

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, rel, text):
        path = os.path.join(self.source, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def problems(self):
        return check_includes.check(self.source, list(self.roots.items()))

    def test_each_include_is_judged_where_it_stands(self):
        for including, line, said in CASES:
            with self.subTest(file=including, include=line):
                self.write(including, "#pragma once\n\n" + line + "\n")
                problems = self.problems()
                if said is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(including + ":3: "), problems[0])
                    self.assertIn(said, problems[0])
                os.remove(os.path.join(self.source, including))

    def test_every_refused_include_of_a_file_is_named_by_its_line(self):
        self.write("framework/page_address.cpp",
                   '#include "framework/values/result.hpp"\n#include "../src/run.hpp"\n\n'
                   '#include "router.hpp"\n#include "calls/router.hpp"\n')
        self.write("config/app_context.cpp", '#include "config/app_context.hpp"\n#include "../src/run.hpp"\n')
        self.assertEqual([p.split(": ")[0] for p in self.problems()],
                         ["framework/page_address.cpp:2", "framework/page_address.cpp:5",
                          "config/app_context.cpp:2"])

    def test_refusal_ends_the_command_with_a_failure(self):
        args = ["check_includes.py", self.source] + [f"{k}={v}" for k, v in self.roots.items()]
        self.assertEqual(check_includes.main(args), 0)
        self.write("framework/page_address.cpp", '#include "../src/run.hpp"\n')
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            self.assertEqual(check_includes.main(args), 1)
        self.assertTrue(out.getvalue().startswith("framework/page_address.cpp:1: "), out.getvalue())


if __name__ == "__main__":
    unittest.main()
