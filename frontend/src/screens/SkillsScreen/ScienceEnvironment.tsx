import { Check } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { shortVersion } from '../../core/skillCatalog';
import { useSessionStore } from '../../stores/session';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { isObject } from '../../core/jsonShape';

interface DetectedTool {
  name: string;
  found: boolean;
  version: string;
  managed: boolean;
}

function detectedTools(records: unknown[]): DetectedTool[] {
  return records.flatMap((record) => {
    if (!isObject(record)) return [];
    const { name, found, version, managed } = record as Record<string, unknown>;
    if (typeof name !== 'string' || !name) return [];
    return [
      {
        name,
        found: found === true,
        version: typeof version === 'string' ? version : '',
        managed: managed === true,
      },
    ];
  });
}

/** Which scientific tools this machine has, and where the agent's skills come from. */
export function ScienceEnvironment() {
  const { t } = useTranslation('pages');
  const tools = detectedTools(useSessionStore((state) => state.tools));
  return (
    <section className="catalog__section" aria-labelledby="science-environment">
      <h2 id="science-environment">{t('skills.environment.title')}</h2>
      {tools.length === 0 ? (
        <p className="catalog__note">{t('skills.environment.desktopOnly')}</p>
      ) : (
        <ul className="tool-chips">
          {tools.map((tool) => (
            <li key={tool.name}>
              <ToolChip tool={tool} />
            </li>
          ))}
        </ul>
      )}
      <p className="catalog__note">{t('skills.environment.note')}</p>
      <p className="catalog__note">
        {t('skills.environment.sourcesBefore')}
        <code>{t('skills.environment.sourcesFolder')}</code>
        {t('skills.environment.sourcesAfter')}
      </p>
    </section>
  );
}

function ToolChip({ tool }: { tool: DetectedTool }) {
  const { t } = useTranslation('pages');
  const tooltip =
    tool.version || (tool.found ? t('skills.environment.found') : t('skills.environment.notFound'));
  return (
    <Tooltip label={tooltip}>
      <span className="tool-chip" data-missing={tool.found ? undefined : true} tabIndex={0}>
        {tool.found && <Check aria-hidden />}
        <span>{tool.name}</span>
        {tool.found ? (
          <>
            {tool.version && (
              <span className="tool-chip__version">{shortVersion(tool.version)}</span>
            )}
            {tool.managed && (
              <span className="tool-chip__managed">{t('skills.environment.managed')}</span>
            )}
          </>
        ) : (
          <span className="tool-chip__version">{t('skills.environment.notFound')}</span>
        )}
      </span>
    </Tooltip>
  );
}
