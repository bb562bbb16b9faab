/*
 * Opens a zip or 7z archive on an input stream and hands out its entries as streams of their own.
 * The constructor picks a backend, opens it and fills m_names, whose indexes are the ones the
 * backend's extract takes. getEntryStream unpacks the whole entry into memory and turns a failure
 * code into an exception. The zip backend keeps a pointer to the archive's stream and reads it on
 * extraction, so that stream must live as long as entries are fetched.
 */
#include <io/ZipFileInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInfoZip.h>
#include <io/ZipFile7Zip.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <minizip/unzip.h>

namespace io
{

ZipFileInputStream::ZipFileInputStream( InputStream& in, FileFormat format ) :
	m_impl( 0 )
{
	ZipFile* impl = format == FORMAT_7Z ? static_cast<ZipFile*>( new ZipFile7Zip ) : static_cast<ZipFile*>( new ZipFileInfoZip );
	int rc = 0;
	// The destructor does not run when a constructor throws, so each failing path here deletes the
	// backend itself.
	try
	{
		rc = impl->open( in );
	}
	catch ( ... )
	{
		delete impl;
		throw;
	}
	if ( rc != 0 )
	{
		delete impl;
		lang::throwError( lang::Exception( lang::Format("Error opening 7zip file. Error {0}", rc) ) );
	}
	m_impl = impl;
	try
	{
		m_impl->readHeader( m_names );
	}
	catch ( ... )
	{
		delete m_impl;
		m_impl = 0;
		throw;
	}
}

ZipFileInputStream::~ZipFileInputStream()
{
	delete m_impl;
}

int ZipFileInputStream::getEntryCount() const
{
	return m_names.size();
}

void ZipFileInputStream::checkIndex( int index ) const
{
	if ( index < 0 || index >= m_names.size() )
		lang::throwError( lang::Exception( lang::Format("Entry index out of bounds! (index: {0}, size: {1})", index, m_names.size()) ) );
}

const lang::String& ZipFileInputStream::getEntryName( int index ) const
{
	checkIndex( index );
	return m_names[index];
}

// Scans from the front, so of several entries with the same name the first is found; -1 means
// none.
int ZipFileInputStream::getEntryIndex( const lang::String& name ) const
{
	for ( int i = 0 ; i < m_names.size() ; ++i )
		if ( m_names[i] == name )
			return i;
	return -1;
}

ZipEntryInputStream* ZipFileInputStream::getEntryStream( int index )
{
	checkIndex( index );
	lang::Array<char> bytes;
	int rc = m_impl->extract( index, bytes );
	if ( rc != 0 )
	{
		const lang::String& name = m_names[index];
		if ( rc == ZipFileInfoZip::ERROR_TOO_LARGE )
			lang::throwError( IOException( lang::Format("Entry \"{0}\" is larger than 2147483647 bytes", name) ) );
		// SZ_ERROR_CRC counts only when the backend is ZipFile7Zip, since the number alone does
		// not tell which library returned it.
		if ( rc == UNZ_CRCERROR || (rc == SZ_ERROR_CRC && dynamic_cast<ZipFile7Zip*>(m_impl)) )
			lang::throwError( IOException( lang::Format("CRC error in entry \"{0}\"", name) ) );
		lang::throwError( IOException( lang::Format("Failed to extract entry \"{0}\": {1}", name, m_impl->errorText(rc)) ) );
	}
	return new ZipEntryInputStream( m_names[index], bytes );
}

ZipEntryInputStream* ZipFileInputStream::getEntryStream( const lang::String& name )
{
	int index = getEntryIndex( name );
	if ( index < 0 )
		lang::throwError( lang::Exception( lang::Format("Entry \"{0}\" not found!", name) ) );
	return getEntryStream( index );
}


} // io
