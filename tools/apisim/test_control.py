# SPDX-License-Identifier: MIT
"""The control interface: the request log, malformed calls, reset."""

import time
import unittest

from simtest import SimTestCase


class ControlTest(SimTestCase):
    PATH = "/1/statuses/home_timeline.xml"

    def test_log_records_path_query_agent_and_verdict(self):
        self.sim.control("POST", "/_sim/log/clear")
        self.sim.api(self.PATH, {"since_id": "123"})
        self.sim.get("/profile_images/95310101/hanako_y_normal.png")
        log = self.sim.control("GET", "/_sim/log")[1]["requests"]
        self.assertEqual([self.PATH, "/profile_images/95310101/hanako_y_normal.png"],
                         [entry["path"] for entry in log])
        self.assertEqual("123", log[0]["query"]["since_id"])
        self.assertIn("oauth_signature", log[0]["query"])
        self.assertEqual([True, None], [entry["verified"] for entry in log])
        self.assertEqual("apisim-test", log[0]["user_agent"])
        self.assertIn(["User-Agent", "apisim-test"], log[0]["headers"])
        self.assertEqual(200, log[0]["status"])
        self.assertLessEqual(abs(log[0]["time"] - time.time()), 60)
        only = self.sim.control("GET", "/_sim/log?path=/profile_images/*")[1]["requests"]
        self.assertEqual([log[1]["seq"]], [entry["seq"] for entry in only])

    def test_malformed_control_calls_are_refused(self):
        cases = [
            ("/_sim/statuses", ["not", "an", "object"]),
            ("/_sim/statuses", {"timeline": "list:999", "text": "x"}),
            ("/_sim/statuses", {"statuses": ["x"]}),
            ("/_sim/statuses", {"text": "x", "user": "nobody_known"}),
            ("/_sim/statuses/clear", [1]),
        ]
        for path, body in cases:
            with self.subTest(body=body):
                self.assertEqual(400, self.sim.control("POST", path, body)[0])
        self.assertEqual(404, self.sim.control("GET", "/_sim/nothing")[0])
        self.assertEqual(404, self.sim.control("GET", "/_sim/pin?oauth_token=none")[0])

    def test_reset_forgets_statuses_faults_and_log(self):
        _, added = self.sim.control("POST", "/_sim/statuses", {"text": "temporary"})
        self.sim.control("POST", "/_sim/faults", {"path": self.PATH, "type": "empty"})
        self.sim.control("POST", "/_sim/reset")
        ids = [s.findtext("id") for s in self.statuses(self.PATH, {"count": "200"})]
        self.assertNotIn(added["ids"][0], ids)
        self.assertEqual([self.PATH], [e["path"] for e in
                                       self.sim.control("GET", "/_sim/log")[1]["requests"]])

if __name__ == "__main__":
    unittest.main()
