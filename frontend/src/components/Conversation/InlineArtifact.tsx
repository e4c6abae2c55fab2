// A file the agent presented inside its answer: the file's preview in the thread, which folds to
// its header or opens full size over the whole window.
import * as RadixDialog from '@radix-ui/react-dialog';
import { ChevronDown, ChevronUp, Maximize2, X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { inspectorDataFor } from '../../core/fileKinds';
import { FilePreview } from '../../viewers/FilePreview/LazyFilePreview';
import { IconButton } from '../../ui/IconButton/IconButton';
import type { ArtifactRef } from './threadModel';
import './InlineArtifact.css';

/** Presented inline and not a notebook: the thread shows the file itself. */
export const isInlineArtifact = (artifact: ArtifactRef) => artifact.presentation?.mode === 'inline';

export const isNotebook = (artifact: ArtifactRef) =>
  artifact.filename.toLowerCase().endsWith('.ipynb');

export function InlineArtifact({
  artifact,
  workspaceDirectory,
}: {
  artifact: ArtifactRef;
  workspaceDirectory?: string | null;
}) {
  const { t } = useTranslation('session');
  const [collapsed, setCollapsed] = useState(false);
  const [maximized, setMaximized] = useState(false);
  const data = inspectorDataFor(artifact);
  if (data.variant !== 'file') return null;
  const title = artifact.presentation?.title;
  const folder = workspaceDirectory ? { workspaceDirectory } : {};
  return (
    <div className="inline-artifact">
      <FilePreview
        data={data}
        {...folder}
        embedded
        collapsed={collapsed}
        {...(title ? { title } : {})}
        controls={
          <>
            <IconButton
              size="sm"
              label={t('artifact.maximize')}
              icon={<Maximize2 />}
              onClick={() => setMaximized(true)}
            />
            <IconButton
              size="sm"
              label={collapsed ? t('artifact.expand') : t('artifact.collapse')}
              icon={collapsed ? <ChevronDown /> : <ChevronUp />}
              aria-expanded={!collapsed}
              onClick={() => setCollapsed(!collapsed)}
            />
          </>
        }
      />
      <RadixDialog.Root open={maximized} onOpenChange={setMaximized}>
        <RadixDialog.Portal>
          <RadixDialog.Overlay className="artifact-overlay__backdrop" />
          <RadixDialog.Content
            className="artifact-overlay"
            aria-describedby={undefined}
            // The overlay itself takes the focus: a tooltip popping up on its first button
            // would take the first Escape.
            onOpenAutoFocus={(event) => {
              event.preventDefault();
              (event.currentTarget as HTMLElement).focus();
            }}
          >
            <header className="artifact-overlay__header">
              <RadixDialog.Title className="artifact-overlay__title">
                {title || artifact.filename}
              </RadixDialog.Title>
              <RadixDialog.Close asChild>
                <IconButton size="sm" label={t('artifact.close')} icon={<X />} />
              </RadixDialog.Close>
            </header>
            <div className="artifact-overlay__body">
              <FilePreview data={data} {...folder} compactHeader />
            </div>
          </RadixDialog.Content>
        </RadixDialog.Portal>
      </RadixDialog.Root>
    </div>
  );
}
