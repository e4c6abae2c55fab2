// Generated from the back end's command table (app/commands/command_table.cpp) by
// tools/command_types at build time: do not edit. The build rewrites this file when the table
// changes; commit the result.

/** A JSON object whose members the command's owner reads. */
export type JsonObject = Record<string, unknown>;

/** The payload of every back-end command, keyed by command name. */
export interface CommandArgs {
  log_debug: {
    message: string;
  };
  absolute_path: {
    path: string;
    root: string | null;
  };
  add_binary_to_workspace: {
    filename: string;
    base64: string;
  };
  add_files_to_workspace: Record<string, never>;
  add_paths_to_workspace: {
    paths: string[];
  };
  add_text_to_workspace: {
    filename: string;
    content: string;
  };
  create_project: {
    name: string;
  };
  delete_project: {
    id: string;
  };
  discard_workspace_file: {
    name: string;
  };
  import_project: {
    path: string;
    mode: string | null;
  };
  install_example: {
    name: string;
  };
  list_dir: {
    rel: string;
    root: string | null;
  };
  list_notebooks: {
    root: string | null;
  };
  list_projects: Record<string, never>;
  locate_local_path: {
    path: string;
    cwd: string | null;
  };
  mark_session: {
    sessionId: string;
  };
  new_dated_workspace: {
    name: string;
  };
  open_path: {
    path: string;
    root: string | null;
  };
  open_project_folder: {
    id: string;
  };
  open_url: {
    url: string;
  };
  fetch_web_image: {
    url: string;
  };
  open_workspace_base: Record<string, never>;
  pick_folder: Record<string, never>;
  preview_detached_url: {
    directory: string;
    path: string;
  };
  preview_url: {
    path: string;
    root: string | null;
  };
  probe_large_file: {
    path: string;
    root: string | null;
  };
  read_artifact: {
    path: string;
    root: string | null;
  };
  read_detached_artifact: {
    directory: string;
    path: string;
  };
  rename_project: {
    id: string;
    name: string;
  };
  resolve_artifact: {
    path: string;
  };
  reveal_path: {
    path: string;
    root: string | null;
  };
  save_text_file: {
    filename: string;
    content: string;
  };
  set_project_pinned: {
    id: string;
    pinned: boolean;
  };
  set_workspace: {
    path: string;
    ifMissing: string | null;
  };
  set_workspace_base: {
    path: string;
  };
  workspace_base: Record<string, never>;
  workspace_path: Record<string, never>;
  write_export_file: {
    directory: string;
    name: string;
    contents: string;
  };
  write_workspace_file: {
    path: string;
    content: string;
    root: string | null;
  };
  folder_agent_trust: {
    directory: string;
  };
  get_proxy_setting: Record<string, never>;
  restart_runtime: Record<string, never>;
  runtime_failure: Record<string, never>;
  runtime_password: Record<string, never>;
  runtime_started_at: Record<string, never>;
  folder_config_withheld: Record<string, never>;
  set_proxy_setting: {
    mode: string;
    url: string;
  };
  start_runtime: Record<string, never>;
  stop_runtime: Record<string, never>;
  stored_session_folder: {
    sessionId: string;
  };
  take_config_quarantine_notice: Record<string, never>;
  trust_folder: {
    directory: string;
    fingerprint: string;
  };
  adopt_workspace_skills: {
    known: string[];
  };
  append_memory: {
    scope: string;
    directory: string | null;
    text: string;
  };
  configure_opencode: {
    provider: string;
    apiKey: string;
    model: string;
    baseUrl: string | null;
  };
  get_agent_models: Record<string, never>;
  get_agent_variants: Record<string, never>;
  get_approval_mode: Record<string, never>;
  get_memory_enabled: Record<string, never>;
  goal_state: {
    sessionId: string;
  };
  goal_update: {
    sessionId: string;
    action: string;
  };
  import_opencode_login: Record<string, never>;
  install_skill_markdown: {
    text: string;
  };
  probe_endpoint_models: {
    baseUrl: string;
    apiKey: string | null;
    kind: string;
  };
  provider_auth_exists: {
    providerId: string;
  };
  read_memory: {
    scope: string;
    directory: string | null;
  };
  read_skill_markdown: {
    location: string;
  };
  remove_config_entry: {
    section: string;
    key: string;
  };
  save_skill_markdown: {
    location: string;
    content: string;
  };
  set_agent_model: {
    agent: string;
    model: string;
  };
  set_agent_variant: {
    agent: string;
    variant: string;
  };
  set_approval_mode: {
    mode: string;
  };
  set_memory_enabled: {
    enabled: boolean;
  };
  sync_check_dir: {
    dir: string;
  };
  sync_export_session: {
    sessionId: string;
    dir: string;
    previousHash: string | null;
    asNew: boolean;
  };
  sync_import_session: {
    dir: string;
    sessionId: string;
    replace: boolean;
  };
  sync_list_mirror: {
    dir: string;
  };
  workspace_skill_names: Record<string, never>;
  write_memory: {
    scope: string;
    directory: string | null;
    text: string;
  };
  zen_models: Record<string, never>;
  detect_tools: Record<string, never>;
  get_mirror_setting: Record<string, never>;
  jupyter_status: Record<string, never>;
  kernel_execute: {
    code: string;
    language: string | null;
    notebook: string | null;
    root: string | null;
  };
  kernel_reset: {
    language: string | null;
    notebook: string | null;
    root: string | null;
  };
  python_interpreter: Record<string, never>;
  set_mirror_setting: {
    pypi: string;
    python: string;
  };
  set_python_path: {
    path: string | null;
  };
  setup_jupyter: Record<string, never>;
  start_jupyter: Record<string, never>;
  list_provenance: {
    path: string;
  };
  read_env_lockfile: {
    hash: string;
  };
  record_provenance: {
    path: string;
    tool: string;
    sessionId: string | null;
    model: string | null;
    content: string | null;
    diff: string | null;
    log: string | null;
    root: string | null;
  };
  artifact_compare_cmd: {
    workspace: string;
    path: string;
    /** an integer from 0 to 4294967295 */
    version: number;
  };
  artifact_env_lockfile_cmd: {
    workspace: string;
    hash: string;
  };
  artifact_history_cmd: {
    workspace: string;
    path: string;
  };
  artifact_snapshot_path_cmd: {
    workspace: string;
    path: string;
    /** an integer from 0 to 4294967295 */
    version: number;
  };
  artifact_versions_cmd: {
    workspace: string;
    path: string;
  };
  commit_workspace_snapshot: {
    message: string;
  };
  workspace_watch_notice_cmd: Record<string, never>;
  list_runs: {
    /** an integer of 0 or more */
    limit: number | null;
    cursor: string | null;
  };
  query_artifacts_cmd: {
    query: JsonObject;
  };
  query_runs_cmd: {
    query: JsonObject;
  };
  read_run_log: {
    hash: string;
  };
  record_run: {
    command: string;
    log: string | null;
    /** an integer of 0 or more */
    startedAt: number | null;
    /** an integer of 0 or more */
    endedAt: number | null;
    status: string;
    surface: string | null;
    sessionId: string | null;
    model: string | null;
  };
  gateway_status: Record<string, never>;
  regenerate_gateway_token: Record<string, never>;
  set_gateway_config: {
    enabled: boolean;
    lan: boolean;
    mode: string;
    /** an integer from 0 to 65535 */
    port: number | null;
  };
  acp_running: Record<string, never>;
  acp_send: {
    agentId: string;
    line: string;
  };
  acp_server_script: Record<string, never>;
  acp_start: {
    agentId: string;
    command: string;
    args: string[];
  };
  acp_stop: {
    agentId: string;
  };
  cli_shim_status: Record<string, never>;
  detect_commands: {
    commands: string[];
  };
  install_cli_shim: Record<string, never>;
  terminal_close: {
    id: string;
  };
  terminal_env_prune: {
    open: string[];
  };
  terminal_event_names: {
    id: string;
  };
  terminal_open: {
    id: string;
    cwd: string | null;
    /** an integer from 0 to 65535 */
    cols: number;
    /** an integer from 0 to 65535 */
    rows: number;
  };
  terminal_output_parsed: {
    id: string;
  };
  terminal_probe: Record<string, never>;
  terminal_resize: {
    id: string;
    /** an integer from 0 to 65535 */
    cols: number;
    /** an integer from 0 to 65535 */
    rows: number;
  };
  terminal_write: {
    id: string;
    data: string;
  };
  agent_browser_bin: Record<string, never>;
  agent_browser_profiles: Record<string, never>;
  browser_mcp_bin: Record<string, never>;
  close_agent_browser: Record<string, never>;
  computer_use_status: Record<string, never>;
  detect_chrome: Record<string, never>;
  detect_user_browser: Record<string, never>;
  open_computer_use_permissions: {
    permission: string | null;
  };
  science_mcp_python: Record<string, never>;
  setup_browser_chrome: Record<string, never>;
  setup_science_mcp: {
    package: string;
  };
  add_compute_machine: {
    host: string;
    label: string | null;
  };
  awake_active: Record<string, never>;
  awake_hold: {
    on: boolean;
  };
  compute_cancel: {
    host: string;
    jobId: string;
  };
  compute_jobs: {
    host: string;
  };
  compute_machines: Record<string, never>;
  compute_probe: {
    host: string;
  };
  list_ssh_hosts: Record<string, never>;
  listening_ports: Record<string, never>;
  modal_status: Record<string, never>;
  remove_compute_machine: {
    host: string;
  };
  ssh_answer: {
    host: string;
    secret: string;
  };
  ssh_connect: {
    host: string;
  };
  ssh_disconnect: {
    host: string;
  };
  ssh_sessions: Record<string, never>;
  ssh_sharing_supported: Record<string, never>;
  system_resources: Record<string, never>;
  agent_usage: {
    /** a signed 64-bit integer */
    todayStartMs: number;
    /** a signed 64-bit integer */
    weekStartMs: number;
  };
  plan_usage: Record<string, never>;
  tamsu_device_poll: {
    deviceCode: string;
  };
  tamsu_device_start: Record<string, never>;
  tamsu_sign_out: Record<string, never>;
  tamsu_status: Record<string, never>;
}

export type CommandName = keyof CommandArgs;
