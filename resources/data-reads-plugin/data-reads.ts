// Data reads: a whole-file read of a large data file would fill the conversation with rows the
// agent cannot use, so such reads are turned away towards the large-file probe skill, which
// describes the file (format, size, columns, a sample) from its first megabyte.
import type { Plugin } from "@opencode-ai/plugin"
import { statSync } from "node:fs"
import { homedir } from "node:os"
import { isAbsolute, join, resolve } from "node:path"

const largeBytes = 5 * 1024 * 1024
const dataFile =
  /\.(csv|tsv|tab|txt|fastq|fq|fasta|fa|fna|vcf|json|jsonl|ndjson|parquet|h5|hdf5|h5ad|bam|sam|bed|gff|gtf|log)(\.gz)?$/i

const probe = join(
  process.env.XDG_CONFIG_HOME || join(homedir(), ".config"),
  "opencode",
  "skills",
  "large-file",
  "large_file_probe.py",
)

export const DataReads: Plugin = async ({ directory }) => ({
  "tool.execute.before": async (input, output) => {
    if (input.tool !== "read") return
    const args = output.args ?? {}
    // A read of a chosen window of lines is what the probe's answer leads to; it stays allowed.
    if (typeof args.filePath !== "string" || args.offset !== undefined || args.limit !== undefined) return
    if (!dataFile.test(args.filePath)) return
    const path = isAbsolute(args.filePath) ? args.filePath : resolve(directory, args.filePath)
    let size: number
    try {
      size = statSync(path).size
    } catch {
      return
    }
    if (size < largeBytes) return
    const megabytes = (size / (1024 * 1024)).toFixed(1)
    throw new Error(
      `${args.filePath} is ${megabytes} MB: reading it whole would flood the conversation. ` +
        `Load the "large-file" skill and describe the file first with: python3 "${probe}" "${path}". ` +
        "Then analyse it with code, or read a window of it with offset and limit.",
    )
  },
})
