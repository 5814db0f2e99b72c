// A real MCP client against ostrel-posture-mcp: connect over stdio, list and read resources, list the
// tools and file a tuning request, as an agent's client would. Exits non-zero on the first failed check.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const serverBinary = process.argv[2];
if (!serverBinary) {
    console.error("usage: client-test.mjs <path-to-ostrel-posture-mcp>");
    process.exit(2);
}

const wireNames = [
    "personal_threshold_kg", "ema_half_life_s", "fatigue_floor_kg", "daily_fatigue_capacity", "recovery_per_min",
    "high_fatigue", "heavy_enter_s", "heavy_exit_delta_kg", "heavy_exit_s",
];

// A snapshot as the application writes it while monitoring, dated now.
function snapshotText(now) {
    const tunable = (value, lower, upper, source = "default") => ({ range: [lower, upper], source, value });
    const snapshot = {
        app_version: "1.3.0",
        config: {
            pending_requests: [],
            tunables: {
                daily_fatigue_capacity: tunable(1080, 720, 5760),
                ema_half_life_s: tunable(2, 0.5, 5, "mcp"),
                fatigue_floor_kg: tunable(5.4, 5.4, 15),
                heavy_enter_s: tunable(20, 5, 60),
                heavy_exit_delta_kg: tunable(2, 1, 4),
                heavy_exit_s: tunable(10, 5, 30),
                high_fatigue: tunable(80, 60, 95),
                personal_threshold_kg: tunable(13.5, 8, 25, "slouchCapture"),
                recovery_per_min: tunable(0.4, 0.2, 3),
            },
        },
        current: { confidence: 0.91, forward_tilt_deg: 27.4, neck_load_display: "16 kg", neck_load_kg: 15.62,
                   reference_object: "watermelon" },
        fatigue: { daily_load_ratio_pct: 36, fatigue_index: 43, headroom: 58, high_threshold: 80 },
        frame: { confidence: 0.91, forward_head: true, ht_pitch_deg: 21.8, ht_roll_valid: false, ht_yaw_deg: -6.3,
                 ht_yaw_valid: true, lean: "left", load_kg: 15.62, presence: true, shoulder_elev: 0.04,
                 shoulder_tilt: false, tilt_deg: 27.4 },
        run_state: "monitoring",
        schema_version: 1,
        settings: { menu_bar_number: "fatigue", monitoring: true, nudges_enabled: true, unit: "kg" },
        today: { avg_kg: 0, date: "2026-03-02", healthy_pct: 75, heavy_min: 20, monitored_min: 182, nudges: 3,
                 peak_at: "2026-03-02T11:47:31Z", peak_kg: 21.3, streak_days: 4, unloads: 2 },
        updated_at: now.toISOString().replace(/\.\d{3}Z$/, "Z"),
    };
    return JSON.stringify(snapshot);
}

// Each check meets a snapshot dated just before it, as a running application keeps it fresh: one written at the
// start would pass the server's freshness window on a slow machine before the later checks read it. Replaced in
// one step, as the application does.
function writeFreshSnapshot() {
    const mcpDir = path.join(support, "mcp");
    const temporary = path.join(mcpDir, ".tmp-snapshot.json");
    fs.writeFileSync(temporary, snapshotText(new Date()), { mode: 0o600 });
    fs.renameSync(temporary, path.join(mcpDir, "snapshot.json"));
}

let checks = 0;
async function check(name, body) {
    try {
        writeFreshSnapshot();
        await body();
        checks += 1;
        console.log(`ok - ${name}`);
    } catch (error) {
        console.log(`not ok - ${name}`);
        throw error;
    }
}

// The sanitizer options of this run, handed on to the server as every test hands them to the programs it starts
// (tests/Support/SanitizerOptions.hpp names the same variables): in the sanitizer tree the server is checked too,
// and a leak or an error it reports makes its exit status non-zero.
function sanitizerOptions() {
    const options = {};
    for (const name of ["ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"]) {
        if (process.env[name] !== undefined) options[name] = process.env[name];
    }
    return options;
}

// Resolves to how the server ended: its exit code, or the signal that ended it. The SDK's transport keeps the
// child it started to itself and ends it on close; this watches it from the start.
function serverEnd(transport) {
    return new Promise((resolve) => {
        transport._process.once("exit", (code, signal) => resolve({ code, signal }));
    });
}

const support = fs.mkdtempSync(path.join(os.tmpdir(), "ostrel-mcp-client-"));
let client;
try {
    const mcpDir = path.join(support, "mcp");
    fs.mkdirSync(mcpDir, { mode: 0o700 });

    const transport = new StdioClientTransport({
        command: serverBinary,
        args: [],
        env: { OSTREL_SUPPORT_DIR: support, ...sanitizerOptions() },
        stderr: "inherit",
    });
    client = new Client({ name: "ostrel-client-test", version: "1.0.0" });
    let ended;

    await check("connects and agrees on a protocol version", async () => {
        await client.connect(transport);
        ended = serverEnd(transport);
        assert.deepEqual(client.getServerVersion(), { name: "ostrel-posture", version: "1.3.0" });
        assert.deepEqual(client.getServerCapabilities(), { resources: {}, tools: {} });
    });

    await check("answers ping", async () => {
        assert.deepEqual(await client.ping(), {});
    });

    await check("lists the seven resources", async () => {
        const { resources } = await client.listResources();
        assert.deepEqual(resources.map((r) => r.uri), [
            "posture://current", "posture://today", "posture://fatigue", "posture://settings", "posture://frame",
            "posture://buckets/{date}", "posture://config",
        ]);
        for (const r of resources) assert.equal(r.mimeType, "application/json");
    });

    await check("reads posture://config", async () => {
        const { contents } = await client.readResource({ uri: "posture://config" });
        assert.equal(contents.length, 1);
        assert.equal(contents[0].uri, "posture://config");
        const body = JSON.parse(contents[0].text);
        assert.deepEqual(Object.keys(body.tunables).sort(), [...wireNames].sort());
        assert.deepEqual(body.tunables.ema_half_life_s, { range: [0.5, 5], source: "mcp", value: 2 });
        assert.equal(body.algorithm_docs, "docs/20-algorithms.md");
    });

    await check("reads posture://current", async () => {
        const { contents } = await client.readResource({ uri: "posture://current" });
        const body = JSON.parse(contents[0].text);
        assert.equal(body.state, "watch");
        assert.equal(body.neck_load_display, "16 kg");
    });

    await check("reads the buckets of a day without a file", async () => {
        const { contents } = await client.readResource({ uri: "posture://buckets/2026-03-02" });
        assert.equal(contents[0].text, "[]");
    });

    await check("lists the five tools", async () => {
        const { tools } = await client.listTools();
        assert.deepEqual(tools.map((t) => t.name), [
            "get_current_posture", "get_posture_summary", "get_tuning", "request_tuning_change", "reset_tuning",
        ]);
        const change = tools.find((t) => t.name === "request_tuning_change");
        assert.deepEqual(change.inputSchema.properties.key.enum, wireNames);
        assert.deepEqual(change.inputSchema.required, ["key", "value"]);
    });

    await check("files a tuning request into the inbox", async () => {
        const result = await client.callTool({ name: "request_tuning_change", arguments: { key: "high_fatigue", value: 70 } });
        assert.equal(result.content.length, 1);
        assert.equal(result.content[0].type, "text");
        const reply = JSON.parse(result.content[0].text);
        assert.equal(reply.status, "pending_user_approval");
        assert.match(reply.request_id, /^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/);
        const file = path.join(support, "mcp", "inbox", `${reply.request_id}.json`);
        assert.equal(fs.statSync(file).mode & 0o777, 0o600);
        const request = JSON.parse(fs.readFileSync(file, "utf8"));
        assert.deepEqual(Object.keys(request), ["key", "request_id", "requested_at", "status", "value"]);
        assert.equal(request.key, "high_fatigue");
        assert.equal(request.value, 70);
        assert.equal(request.request_id, reply.request_id);
        assert.match(request.requested_at, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/);
    });

    await check("refuses a value outside its range as an error", async () => {
        await assert.rejects(
            client.callTool({ name: "request_tuning_change", arguments: { key: "high_fatigue", value: 96 } }),
            (error) => error instanceof McpError && error.code === -32013,
        );
        assert.equal(fs.readdirSync(path.join(support, "mcp", "inbox")).length, 1);
    });

    await check("reads the summary tool", async () => {
        const result = await client.callTool({ name: "get_posture_summary", arguments: {} });
        const summary = JSON.parse(result.content[0].text);
        assert.deepEqual(Object.keys(summary), ["today", "fatigue"]);
        assert.equal(summary.fatigue.fatigue_index, 43);
    });

    // Its input closed, the server ends on its own, with status 0: in the sanitizer tree, having reported nothing.
    // Closed here rather than by the transport, which would end a server still checking for leaks after 2 s.
    await check("ends with status 0 once its input closes", async () => {
        transport._process.stdin.end();
        assert.deepEqual(await ended, { code: 0, signal: null });
    });

    await client.close();
    client = undefined;
    console.log(`${checks} passed, 0 failed`);
} catch (error) {
    console.error(error);
    console.log(`${checks} passed, 1 failed`);
    process.exitCode = 1;
} finally {
    if (client) await client.close().catch(() => {});
    fs.rmSync(support, { recursive: true, force: true });
}
